// The server's string table. The texts are formats of the counting
// formatter: "%ws" takes a wide argument; arguments are never formats.
#include "messages.h"

#include "win/resources.h"

namespace {

// Each id must equal its MessageId value in messages.h; the table uses plain numbers, so no
// compile error shows a mismatch. Ids 106, 108 and 116 are absent, so an entry's position says
// nothing about its id. Arguments fill the %ws places from left to right, and a reordered text
// needs its throw sites reordered too. For 101, GetRequestFromHyperlink passes type, name,
// database and error text: "Defect", "D42" and "DB" give "The Defect entity D42 doesn't exist in
// the DB database.", then a blank line and the error text.
const win::StringTableEntry kMessages[] = {
    {100, u"TVMXInt"},
    {101, u"The %ws entity %ws doesn't exist in the %ws database.\r\n\r\n%ws"},
    {102, u"The Tavrel database %ws has not been configured to use the Morvex integration.  You must run "
          u"the Tavrel/Morvex integration administration tool on this database before using the "
          u"integration.\r\n\r\n%ws"},
    {103, u"An error occurred trying to create a new %ws entity in the %ws database.  You might not have "
          u"the necessary privileges to carry out this operation.\r\n%ws"},
    {104, u"An unexpected error occurred.  A more recent version of Tavrel or the Morvex-Tavrel "
          u"Integration may be needed."},
    {105, u"Error trying to edit the entity %ws.  You may not have the necessary privileges to edit this "
          u"entity, or another user may be modifying it.\r\n\r\n%ws\r\n%ws"},
    {107, u"Error trying to commit the %ws entity %ws in the %ws database.\r\n\r\n%ws"},
    {109, u"The change set for %ws references a version which is inaccessible.  The VOB may be "
          u"inaccessible, or the version may have been removed.  The missing version was named %ws and "
          u"its object ID is %ws in the VOB %ws.  %ws"},
    {110, u"Error trying to associate %ws with %ws.\r\n\r\n%ws"},
    {111, u"Error trying to enumerate hyperlinks of type %ws on %ws.\r\n\r\n%ws"},
    {112, u"Error trying to remove hyperlink %ws from %ws.\r\n\r\n%ws"},
    {113, u"An unexpected error occurred.  A more recent version of Morvex or the Morvex-Tavrel "
          u"Integration may be needed."},
    {114, u"Error trying to read the change set associated with entity %ws.\r\n\r\n%ws"},
    {115, u"Index is out of range for the collection."},
    {117, u"Error trying to logon to the Tavrel database."},
    {118, u"An error occurred trying to remove the hyperlinks that associate %ws with %ws.\r\n\r\n%ws"},
    {119, u"The change set for %ws cannot be accessed.\r\n\r\n%ws"},
    {120, u"Unexpected error retrieving the list of versions in a change set."},
    {121, u"Unexpected error getting a RequestSet."},
    {122, u"Unexpected error getting a change set."},
    {123, u"Unexpected error getting the change sets on a version."},
    {124, u"Unexpected error getting the list of requests associated with a version."},
    {125, u"Unexpected error associating a request with a version."},
    {126, u"Unexpected error removing an association from a version."},
    {127, u"Error trying to update the last known name to %ws.\r\n\r\n%ws."},
};
// kMessages has internal linkage, so other sources cannot name it and reach the texts only by id.
// This line is the array's one use here and has to follow its definition.
TVMX_STRING_TABLE(kMessages);

}  // namespace
