// The string table of tvtrigger_unco (language 1033), served through the
// program's Resources class; the texts are kept exactly as the product has
// always shown them.
#include "win/resources.h"

namespace {

const win::StringTableEntry kStrings[] = {
    {101, u"This program can only be run from within a Morvex trigger."},
    {102, u"Morvex-Tavrel Integration"},
    {103, u"The file '"},
    {104, u"' couldn't be accessed by the integration."},
    {105, u"An error occured accessing the RequestSet for '"},
    {106, u"'."},
    {107, u"An error occurred trying to disassociate the Tavrel entities associated with '"},
    {108, u"Morvex, Tavrel or the integration is not fully installed."},
};

}  // namespace

TVMX_STRING_TABLE(kStrings);

