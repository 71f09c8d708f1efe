// A COM client of the association server in a process of its own, for the
// tests. It creates TVMXIntegration.TVMXIntegration by ProgID, the Morvex
// version through Morvex.Application and the Tavrel record through
// Tavrel.Application2 (the login ticket of the calling user), and calls the
// server in one of three ways: by vtable slot, late-bound by member name, or
// late-bound by DISPID.
//
//   tvmxint_client <slot|name|dispid> add <version path> <record id> <version name> <view tag>
//   tvmxint_client <mode> remove <version path> <record id> <view tag>
//   tvmxint_client <mode> list <version path>                 the listed record ids, one a line
//   tvmxint_client <mode> changesets <version path> <view tag> "count N", then per change set its versions
//   tvmxint_client <mode> versions <record id> <view tag>     the versions of the record's change set
//   tvmxint_client <mode> item <version path> <view tag> <index>
//
// Exit status 0 on success; 1 on a failing call, with "error 0x<HRESULT>:
// <description>" on standard error (the callee's HRESULT, also late-bound).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "assocserver/tvmxint.h"
#include "com/errorinfo.h"
#include "com/late_bound.h"
#include "com/runtime.h"
#include "morvex/automation/interfaces.h"
#include "tavrel/automation/interfaces.h"
#include "win/text.h"

namespace {

enum class Mode { kSlot, kName, kDispid };
// Set once in main before run starts and read by the helpers below to choose the kind of call.
Mode g_mode = Mode::kSlot;

std::string utf8(std::u16string_view text) { return win::utf16_to_utf8(text); }
com::Bstr bstr(const std::string& text) { return com::Bstr(win::utf8_to_utf16(text)); }

// A failing slot call: the HRESULT and the thread's error info.
void check(HRESULT hr, IUnknown* callee, REFIID iid) { com::check_call(hr, callee, iid); }

// One member, late-bound by name or by DISPID.
com::Variant get(IDispatch* object, std::u16string_view name, DISPID id, com::Args args = {}) {
    // Anything but kName goes by DISPID, kSlot included; callers deal with slot mode themselves
    // before they come here.
    return g_mode == Mode::kName ? com::get(object, name, args) : com::get(object, id, args);
}
com::Variant call(IDispatch* object, std::u16string_view name, DISPID id, com::Args args = {}) {
    return g_mode == Mode::kName ? com::call(object, name, args) : com::call(object, id, args);
}

// Holds the objects that one command works with. It lives inside run, so its pointers are released
// before main calls CoUninitialize.
struct World {
    com::Ptr<IMxApplication> morvex;
    com::Ptr<ITvApplication> tavrel;
    com::Ptr<ITvSessionWrapper> wrapper;
    com::Ptr<EktSession> session;
    com::Ptr<ITVMXIntegration> integration;

    // Every command needs these two, so a missing registration of either class fails here, before
    // the command is even looked at. Tavrel is left to Record, so that list, changesets and item
    // work without a tracker session.
    World() {
        check(morvex.CreateInstance(kMxApplicationProgId), nullptr, IID_IMxApplication);
        check(integration.CreateInstance(kTVMXIntegrationProgId), nullptr, IID_ITVMXIntegration);
    }
    com::Ptr<IMxVersion> Version(const std::string& path) {
        com::Ptr<IMxVersion> version;
        com::Bstr p = bstr(path);
        check(morvex->get_Version(p.get(), version.put()), morvex.get(), IID_IMxApplication);
        return version;
    }
    // The first call opens the tracker session and later calls reuse it. Records are looked up as
    // type defect, so id must name a defect.
    com::Ptr<EktEntity> Record(const std::string& id) {
        if (!session) {
            check(tavrel.CreateInstance(kTavrelApplicationProgId), nullptr, IID_ITvApplication);
            com::Variant m = com::Variant::missing();
            // All eight inputs are the same missing-argument variant, so this program passes no
            // user name or password itself.
            check(tavrel->GetSession(m, m, m, m, m, m, m, m, wrapper.put()), tavrel.get(), IID_ITvApplication);
            check(wrapper->get_EktSession(session.put()), wrapper.get(), IID_ITvSessionWrapper);
        }
        com::Ptr<EktEntity> record;
        com::Bstr type(u"defect"), name = bstr(id);
        check(session->GetEntity(type.get(), name.get(), record.put()), session.get(), IID_EktSession);
        return record;
    }

    // ITVMXIntegration::RequestSet, as ICrmRequestSet / its IDispatch.
    com::Ptr<IDispatch> RequestSet(IMxVersion* version) {
        if (g_mode == Mode::kSlot) {
            com::Ptr<IDispatch> set;
            check(integration->get_RequestSet(version, set.put()), integration.get(), IID_ITVMXIntegration);
            return set;
        }
        // The version travels as IUnknown because the type library declares this parameter as
        // VT_UNKNOWN; ChangeSets below passes the same kind of object as IDispatch, since its
        // parameter is VT_DISPATCH.
        return get(integration.get(), u"RequestSet", tvmxint::kDispRequestSet,
                   {com::Variant(static_cast<IUnknown*>(version))})
            .as_object<IDispatch>();
    }
    com::Ptr<IDispatch> ChangeSet(EktEntity* record, const std::string& view) {
        com::Bstr tag = bstr(view);
        if (g_mode == Mode::kSlot) {
            com::Ptr<IDispatch> set;
            check(integration->get_ChangeSet(record, tag.get(), set.put()), integration.get(), IID_ITVMXIntegration);
            return set;
        }
        // Both arguments are given in declared order, the record and then the tag, for either kind
        // of late binding.
        return get(integration.get(), u"ChangeSet", tvmxint::kDispChangeSet,
                   {com::Variant(static_cast<IUnknown*>(record)), com::Variant(tag)})
            .as_object<IDispatch>();
    }
    // ITVMXChangeSetProvider::ChangeSets through that interface's own IDispatch.
    com::Ptr<ITVMXChangeSets> ChangeSets(IMxVersion* version, const std::string& view) {
        // Asks the integration object for a second interface; the pointer is null when the object
        // does not support it, and that is reported as E_NOINTERFACE.
        com::Ptr<ITVMXChangeSetProvider> provider(integration.get());
        if (!provider) com::raise_error(E_NOINTERFACE);
        com::Bstr tag = bstr(view);
        if (g_mode == Mode::kSlot) {
            com::Ptr<ITVMXChangeSets> sets;
            check(provider->get_ChangeSets(version, tag.get(), sets.put()), provider.get(),
                  IID_ITVMXChangeSetProvider);
            return sets;
        }
        // Names and DISPIDs must be resolved against this interface, not against ITVMXIntegration.
        // ChangeSets is DISPID 0 here, while the integration interface knows only 1000 and 1001.
        IDispatch* provider_dispatch = provider.get();
        return get(provider_dispatch, u"ChangeSets", tvmxint::kDispChangeSets,
                   {com::Variant(static_cast<IDispatch*>(version)), com::Variant(tag)})
            .as_object<ITVMXChangeSets>();
    }
};

// The paths of a Morvex versions collection.
void print_versions(IDispatch* collection, const char* indent) {
    // Morvex's own collection is read through the vtable in every mode, since the mode only
    // concerns calls to the association server.
    com::Ptr<IMxVersions> versions(collection);
    if (!versions) com::raise_error(E_NOINTERFACE);
    LONG count = 0;
    check(versions->get_Count(&count), versions.get(), IID_IMxVersions);
    // Indexes run from 1 to count inclusive, so an empty collection prints nothing.
    for (LONG i = 1; i <= count; ++i) {
        com::Ptr<IMxVersion> version;
        check(versions->get_Item(i, version.put()), versions.get(), IID_IMxVersions);
        com::Bstr path;
        check(version->get_Path(path.put()), version.get(), IID_IMxVersion);
        std::printf("%s%s\n", indent, path.utf8().c_str());
    }
}

// Returns the versions as IDispatch in every mode, which print_versions then queries for
// IMxVersions.
com::Ptr<IDispatch> Versions(IDispatch* change_set) {
    if (g_mode == Mode::kSlot) {
        com::Ptr<ITVMXChangeSet> set(change_set);
        com::Ptr<IDispatch> versions;
        check(set->get_Versions(versions.put()), set.get(), IID_ITVMXChangeSet);
        return versions;
    }
    return get(change_set, u"Versions", tvmxint::kDispVersions).as_object<IDispatch>();
}

LONG Count(ITVMXChangeSets* sets) {
    if (g_mode == Mode::kSlot) {
        LONG count = 0;
        check(sets->get_Count(&count), sets, IID_ITVMXChangeSets);
        return count;
    }
    // The collection pointer serves as its own IDispatch because the interface is dual.
    return get(sets, u"Count", tvmxint::kDispCount).as_long();
}

// The index is passed on unchecked, so that the range check of the server itself decides; valid
// indexes start at 1.
com::Ptr<IDispatch> Item(ITVMXChangeSets* sets, LONG index) {
    if (g_mode == Mode::kSlot) {
        com::Ptr<ITVMXChangeSet> item;
        check(sets->get_Item(index, item.put()), sets, IID_ITVMXChangeSets);
        // Brings the slot result to the same type that the late-bound branch returns, so callers
        // need not know the mode.
        return com::Ptr<IDispatch>(item.get());
    }
    return get(sets, u"Item", tvmxint::kDispItem, {com::Variant(int(index))}).as_object<IDispatch>();
}

// a[0] is the command and its arguments follow. Arguments are read with at(), so a missing one
// throws std::out_of_range, which main reports with exit status 2.
int run(const std::vector<std::string>& a) {
    World world;
    const std::string& command = a.at(0);
    if (command == "add" || command == "remove") {
        com::Ptr<IMxVersion> version = world.Version(a.at(1));
        com::Ptr<EktEntity> record = world.Record(a.at(2));
        com::Ptr<IDispatch> set = world.RequestSet(version.get());
        // Only slot mode calls through this pointer; the late-bound modes use the IDispatch in
        // set.
        com::Ptr<ICrmRequestSet> requests(set.get());
        if (command == "add") {
            com::Bstr name = bstr(a.at(3)), tag = bstr(a.at(4));
            if (g_mode == Mode::kSlot)
                check(requests->AddRequest(record.get(), name.get(), tag.get()), requests.get(), IID_ICrmRequestSet);
            else
                call(set.get(), u"AddRequest", tvmxint::kDispAddRequest,
                     {com::Variant(static_cast<IUnknown*>(record.get())), com::Variant(name), com::Variant(tag)});
        } else {
            // Remove takes no version name, so the view tag sits at index 3, where add has the
            // name and keeps its tag at 4.
            com::Bstr tag = bstr(a.at(3));
            if (g_mode == Mode::kSlot)
                check(requests->RemoveRequest(record.get(), tag.get()), requests.get(), IID_ICrmRequestSet);
            else
                call(set.get(), u"RemoveRequest", tvmxint::kDispRemoveRequest,
                     {com::Variant(static_cast<IUnknown*>(record.get())), com::Variant(tag)});
        }
        return 0;
    }
    if (command == "list") {
        com::Ptr<IMxVersion> version = world.Version(a.at(1));
        com::Ptr<IDispatch> set = world.RequestSet(version.get());
        com::Variant list;
        if (g_mode == Mode::kSlot) {
            com::Ptr<ICrmRequestSet> requests(set.get());
            // The session argument is null in this branch and a null object in the late-bound one,
            // so listing needs no tracker login.
            check(requests->get_RequestList(nullptr, list.put()), requests.get(), IID_ICrmRequestSet);
        } else {
            list = get(set.get(), u"RequestList", tvmxint::kDispRequestList, {com::Variant(static_cast<IDispatch*>(nullptr))});
        }
        // An empty variant holds no array to read and counts as an empty list: nothing is printed
        // and the exit status is 0.
        if (list.vt == VT_EMPTY) return 0;
        // These starting values make the loop run zero times if the bounds cannot be read.
        // Otherwise the array's own bounds are used, so its lower bound need not be 0.
        LONG lower = 0, upper = -1;
        SafeArrayGetLBound(list.parray, 1, &lower);
        SafeArrayGetUBound(list.parray, 1, &upper);
        for (LONG i = lower; i <= upper; ++i) {
            com::Variant element;
            // SafeArrayGetElement hands out a copy with its own reference, which element releases
            // at the end of each pass.
            check(SafeArrayGetElement(list.parray, &i, element.put()), nullptr, IID_NULL);
            // The Tavrel record is asked by name in every mode, through com::get directly, because
            // the mode does not apply to objects of the tracker.
            std::printf("%s\n", com::get(element.pdispVal, u"GetDisplayName").as_bstr().utf8().c_str());
        }
        return 0;
    }
    if (command == "changesets") {
        com::Ptr<IMxVersion> version = world.Version(a.at(1));
        com::Ptr<ITVMXChangeSets> sets = world.ChangeSets(version.get(), a.at(2));
        LONG count = Count(sets.get());
        std::printf("count %ld\n", static_cast<long>(count));
        for (LONG i = 1; i <= count; ++i) {
            std::printf("set %ld\n", static_cast<long>(i));
            // The temporary pointers live until the end of the full expression, so the item and
            // its versions stay valid while they are printed.
            print_versions(Versions(Item(sets.get(), i).get()).get(), "  ");
        }
        // The same change sets through the enumerator.
        com::Ptr<IUnknown> unknown;
        if (g_mode == Mode::kSlot)
            check(sets->get__NewEnum(unknown.put()), sets.get(), IID_ITVMXChangeSets);
        else
            unknown = get(sets.get(), u"_NewEnum", tvmxint::kDispNewEnum).as_object<IUnknown>();
        // If the object offers no IEnumVARIANT, items is null, the loop is skipped and the line
        // below says enumerated 0.
        com::Ptr<IEnumVARIANT> items(unknown.get());
        VARIANT item;
        ULONG fetched = 0, walked = 0;
        // One item is requested at a time; at the end Next returns S_FALSE with nothing fetched.
        // An error code ends the loop as well, so the printed number shows how far the walk got.
        while (items && items->Next(1, &item, &fetched) == S_OK && fetched == 1) {
            ++walked;
            // Each item carries a reference that belongs to the caller and has to be released
            // before the variable is filled again.
            VariantClear(&item);
        }
        std::printf("enumerated %lu\n", static_cast<unsigned long>(walked));
        return 0;
    }
    if (command == "versions") {
        com::Ptr<EktEntity> record = world.Record(a.at(1));
        print_versions(Versions(world.ChangeSet(record.get(), a.at(2)).get()).get(), "");
        return 0;
    }
    if (command == "item") {
        com::Ptr<IMxVersion> version = world.Version(a.at(1));
        com::Ptr<ITVMXChangeSets> sets = world.ChangeSets(version.get(), a.at(2));
        // The returned change set is dropped, since the command only tests whether the call
        // succeeds. An index out of range throws before the line below prints; atol turns text
        // that is no number into 0.
        Item(sets.get(), std::atol(a.at(3).c_str()));
        std::printf("item %s\n", a.at(3).c_str());
        return 0;
    }
    std::fprintf(stderr, "unknown command %s\n", command.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // The mode and the command are both required, which with the program name makes three entries.
    if (argc < 3) {
        std::fprintf(stderr, "usage: tvmxint_client <slot|name|dispid> <command> [arguments]\n");
        return 2;
    }
    std::string mode = argv[1];
    // Any word other than name or dispid selects slot mode, so a misspelt mode is not reported.
    g_mode = mode == "name" ? Mode::kName : mode == "dispid" ? Mode::kDispid : Mode::kSlot;
    if (FAILED(CoInitialize(nullptr))) return 1;
    int status = 1;
    try {
        // Skips the program name and the mode, so that "slot list P" arrives as list and P.
        status = run(std::vector<std::string>(argv + 2, argv + argc));
    } catch (const com::AutomationError& e) {
        // status keeps its starting value 1 here, which sets a failed COM call apart from the 2
        // used for wrong usage and other exceptions.
        std::fprintf(stderr, "error 0x%08X: %s\n", static_cast<unsigned>(e.CalleeError()), utf8(e.Description()).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        status = 2;
    }
    // Comes after the try block, where run has already destroyed its World and with it the COM
    // pointers it held.
    CoUninitialize();
    return status;
}
