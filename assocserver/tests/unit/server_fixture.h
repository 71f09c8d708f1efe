#pragma once
// The association server's objects linked into the test program, over the
// in-memory Morvex and Tavrel fakes: a fresh host (for the registry the
// server reads), COM initialised, the module attached once per process.
#include <gtest/gtest.h>

#include <string>

#include "../fakes/fake_morvex.h"
#include "../fakes/fake_tavrel.h"
#include "assocserver/tvmxint.h"
#include "com/bstr_text.h"
#include "com/variant_value.h"
#include "tvmx_test/temp_host.h"

namespace assoc_test {

// The thread's error info as the client sees it (taking it clears it).
struct ErrorInfoSeen {
    bool present = false;
    std::string description;  // UTF-8
    std::string source;
    GUID guid{};
};
ErrorInfoSeen TakeErrorInfo();
// Puts an error info with `text` on the thread (to see that a call clears it).
void PlantErrorInfo(const std::u16string& text);

std::string utf8(std::u16string_view text);
std::u16string wide(std::string_view text);

class ServerTest : public ::testing::Test {
public:
    void SetUp() override;
    void TearDown() override;

    com::Ptr<ITVMXIntegration> Integration();
    com::Ptr<ICrmRequestSet> RequestSet(int version);
    // A request record object of the tracker (an EktEntity).
    com::Ptr<IDispatch> Request(int dbid) { return tracker.RecordObject(dbid); }

    HRESULT Add(int version, int dbid, std::u16string_view name = u"\\proj\\src\\a.c", std::u16string_view view = u"dev_view");
    HRESULT Remove(int version, int dbid, std::u16string_view view = u"dev_view");

    // The entries of the request's change set (display names of mx_vob_object records).
    std::vector<std::u16string> Entries(int dbid);
    // The text field of a committed record.
    std::u16string Text(int dbid, const std::u16string& field) { return tracker.Record(dbid).texts[field]; }

    fakes::MxWorld& mx = fakes::mx_world();
    fakes::Tracker tracker;
    fakes::MxApplicationRegistration mx_application;
    int version = 0;  // \proj\src\a.c in \proj (with the CrmRequest type)
    int defect = 0;   // SAMPL00000001
};

}  // namespace assoc_test
