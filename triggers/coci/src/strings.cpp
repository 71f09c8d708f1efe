// The string table of tvtrigger_coci (language 1033). Every text is served
// through the program's Resources class, so a localized component can
// replace them; they are kept exactly as the product has always shown them.
#include "win/resources.h"

namespace {

const win::StringTableEntry kStrings[] = {
    {101, u"You have pressed the Cancel button or Tavrel has abnormally terminated, checkin will not proceed."},
    {102, u"You have not entered any associations. Your Morvex Administrator has set a checkin policy that "
          u"requires assocating versions with change requests. Checkin will not proceed."},
    {103, u"Incorrect parameters."},
    {104, u"Usage: [-required] -entitydef <Entity Definition Name> "},
    {105, u"Morvex-Tavrel Integration"},
    {106, u"This program can only be run from within a Morvex trigger."},
    {107, u"The file '"},
    {108, u"' couldn't be accessed by the integration."},
    {109, u"Error tring to logon to the Tavrel database."},
    {110, u"An error occurred initializing the association dialog. The query could not be created."},
    {111, u"An error occurred initializing the association dialog. Make sure Morvex, Tavrel and the integration "
          u"are installed properly."},
    {112, u"An error occurred associating the request "},
    {113, u"An error occurred unassociating the request "},
    {114, u"Morvex, Tavrel or the integration are not fully installed"},
    {115, u"Check that Morvex has been installed correctly. If you are unable to resolve this problem, call Quorin "
          u"Support"},
};

}  // namespace

TVMX_STRING_TABLE(kStrings);

