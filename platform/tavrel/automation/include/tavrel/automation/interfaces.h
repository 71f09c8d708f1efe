#pragma once
// The tracker's automation interfaces (all dual: IDispatch takes slots 0-6).
// Each member's comment gives its DISPID and its vtable slot. Clients call by
// vtable slot, by DISPID or late-bound by name (names compare without regard
// to case). Failures return a failing HRESULT (E_FAIL unless said otherwise)
// with error info whose description says what went wrong; through Invoke they
// arrive as DISP_E_EXCEPTION with that description in EXCEPINFO. Every object
// answers ISupportErrorInfo for its interface.
//
// Texts are BSTRs; [in] texts stay the caller's, results belong to the caller.
// Object results carry one reference. A record keeps its session alive.
//
// Log-on: Tavrel.Application2's GetSession takes eight optional VARIANTs:
//   1 the application's name (kept for messages), 2 the login name,
//   3 the password, 4 the database name, 5-8 reserved (ignored).
// With a login name, the password is checked against the user's salted hash
// in that database (a missing database: the one of the caller's login ticket).
// Without one (all missing, or empty texts), the login ticket that `tv login`
// left for the calling operating-system user is used: it names the database
// and the user. A wrong password, or a missing, expired or foreign ticket,
// fails with a description.
#include "com/dispatch.h"
#include "com/guid.h"

// Type library of the server (version 1.0) and the class of Tavrel.Application2.
inline constexpr GUID LIBID_TavrelAutomation = com::guid("6E089D90-A2CF-45DE-8A25-F06689ED3C49");
inline constexpr CLSID CLSID_TavrelApplication = com::guid("3999B409-F5E7-4CE9-90BC-DFCCAB97A8B0");
inline constexpr const char16_t* kTavrelApplicationProgId = u"Tavrel.Application2";

struct EktSession;
struct EktEntity;
struct ITvSessionWrapper;
struct ITvField;
struct ITvQueryDef;
struct ITvFilterNode;
struct ITvResultSet;
struct ITvWorkspace;
struct ITvDatabase;
struct ITvAssociateDialog;
struct ITvAssociatedEntities;
struct ITvAssociatedEntity;

TVMX_DECLARE_INTERFACE(ITvApplication, "80F31E23-435F-4EFB-A570-6FC22964E355");
struct ITvApplication : IDispatch {
    // DISPID 1, slot 7: the server's version text.
    virtual HRESULT get_Version(BSTR* version) = 0;
    // DISPID 2, slot 8: log on (see above). *wrapper is the session wrapper.
    virtual HRESULT GetSession(VARIANT application, VARIANT login, VARIANT password, VARIANT database,
                               VARIANT reserved5, VARIANT reserved6, VARIANT reserved7, VARIANT reserved8,
                               ITvSessionWrapper** wrapper) = 0;

protected:
    ~ITvApplication() = default;
};

TVMX_DECLARE_INTERFACE(ITvSessionWrapper, "DC55C140-C9BA-4B24-93A1-D311A94315E9");
struct ITvSessionWrapper : IDispatch {
    virtual HRESULT get_UserLoginName(BSTR* login) = 0;         // DISPID 1, slot 7
    virtual HRESULT get_DatabaseName(BSTR* name) = 0;           // DISPID 2, slot 8
    virtual HRESULT get_EktSession(EktSession** session) = 0;   // DISPID 3, slot 9
    // DISPID 4, slot 10: a new association dialog over this session.
    virtual HRESULT CreateAssociateDialog(ITvAssociateDialog** dialog) = 0;
    // DISPID 5, slot 11: ends the session; its edits are reverted, its objects fail afterwards.
    virtual HRESULT Logoff() = 0;

protected:
    ~ITvSessionWrapper() = default;
};

TVMX_DECLARE_INTERFACE(EktSession, "A6818BA2-10B4-4D0B-A0FF-3038F70F492B");
struct EktSession : IDispatch {
    virtual HRESULT GetUserLoginName(BSTR* login) = 0;  // DISPID 1, slot 7
    // DISPID 8, slot 8: a new record of the type, under edit and not committed;
    // it has its display name at once.
    virtual HRESULT BuildEntity(BSTR record_type, EktEntity** record) = 0;
    // DISPID 9, slot 9: puts the record under edit with the action. Fails when the
    // action is not defined for its type or another session edits the record.
    virtual HRESULT EditEntity(EktEntity* record, BSTR action) = 0;
    // DISPID 10, slot 10: a result set of the query definition (run it with Execute).
    virtual HRESULT BuildResultSet(ITvQueryDef* query, ITvResultSet** result) = 0;
    // DISPID 12, slot 11: the record of the type with the display name; fails with
    // TAVREL_E_NORECORD when the type is known but no record has that name (it
    // was never made or was deleted), with another failure for anything else.
    virtual HRESULT GetEntity(BSTR record_type, BSTR display_name, EktEntity** record) = 0;
    // DISPID 30, slot 12: a new query definition over the record type.
    virtual HRESULT BuildQuery(BSTR record_type, ITvQueryDef** query) = 0;
    // DISPID 31, slot 13: the database object.
    virtual HRESULT GetSessionDatabase(ITvDatabase** database) = 0;
    // DISPID 32, slot 14: the workspace of public queries.
    virtual HRESULT GetWorkSpace(ITvWorkspace** workspace) = 0;

protected:
    ~EktSession() = default;
};

// GetEntity: no record of the type has the display name.
inline constexpr HRESULT TAVREL_E_NORECORD = static_cast<HRESULT>(0x80070490);  // HRESULT of ERROR_NOT_FOUND

TVMX_DECLARE_INTERFACE(EktEntity, "05668712-149E-4BD4-9C97-26A9E4F1C6FB");
struct EktEntity : IDispatch {
    virtual HRESULT GetDbId(LONG* dbid) = 0;                  // DISPID 1, slot 7
    virtual HRESULT GetEntityDefName(BSTR* record_type) = 0;  // DISPID 3, slot 8
    // DISPID 6, slot 9: drops the edit (a new record disappears).
    virtual HRESULT Revert() = 0;
    // DISPID 9 / 27 / 28, slots 10 / 15 / 16: set a field, add to / delete from a list
    // field of a record under edit. *error is empty when done, else why not.
    virtual HRESULT SetFieldValue(BSTR field, VARIANT value, BSTR* error) = 0;
    virtual HRESULT GetDisplayName(BSTR* display_name) = 0;   // DISPID 11, slot 11
    virtual HRESULT GetSession(EktSession** session) = 0;     // DISPID 20, slot 12
    // DISPID 25, slot 13: writes the edit at once for every process; *error empty when done
    // (otherwise the record stays under edit).
    virtual HRESULT Commit(BSTR* error) = 0;
    // DISPID 26, slot 14: *error empty when the edited values are acceptable.
    virtual HRESULT Validate(BSTR* error) = 0;
    virtual HRESULT AddFieldValue(BSTR field, VARIANT value, BSTR* error) = 0;     // DISPID 27, slot 15
    virtual HRESULT DeleteFieldValue(BSTR field, VARIANT value, BSTR* error) = 0;  // DISPID 28, slot 16
    // DISPID 29, slot 17: the field object; fails for a field the type does not have.
    virtual HRESULT GetFieldValue(BSTR field, ITvField** value) = 0;

protected:
    ~EktEntity() = default;
};

TVMX_DECLARE_INTERFACE(ITvField, "49FA4D44-FF0D-4BDD-90E3-58E5234F3237");
struct ITvField : IDispatch {
    virtual HRESULT GetName(BSTR* name) = 0;  // DISPID 1, slot 7
    // DISPID 7, slot 8: the current value as text (a list's items joined by line feeds).
    virtual HRESULT GetValue(BSTR* value) = 0;
    // DISPID 8, slot 9: the current value: VT_BSTR, or for a list field VT_ARRAY|VT_VARIANT
    // (one dimension from 0, possibly without elements) of VT_BSTR items.
    // Always the record's current value, also the edited one.
    virtual HRESULT GetValueAsVariant(VARIANT* value) = 0;

protected:
    ~ITvField() = default;
};

TVMX_DECLARE_INTERFACE(ITvDatabase, "10C5401C-6A4D-44CE-BB75-EBAC084F4790");
struct ITvDatabase : IDispatch {
    virtual HRESULT get_Name(BSTR* name) = 0;  // DISPID 1, slot 7

protected:
    ~ITvDatabase() = default;
};

TVMX_DECLARE_INTERFACE(ITvQueryDef, "3AD5EC40-6E3D-4905-8302-5351ED987A92");
struct ITvQueryDef : IDispatch {
    virtual HRESULT get_EntityDefName(BSTR* record_type) = 0;  // DISPID 1, slot 7
    // DISPID 9, slot 8: adds a result column ("id", "dbid", a field, "<user field>.login_name",
    // "<reference field>.<field>"); fails for a path the type does not have.
    virtual HRESULT BuildField(BSTR path) = 0;
    // DISPID 10, slot 9: a filter node whose conditions combine with the operator
    // (1 and, 2 or); the nodes of one query must all hold.
    virtual HRESULT BuildFilterOperator(LONG op, ITvFilterNode** node) = 0;

protected:
    ~ITvQueryDef() = default;
};

TVMX_DECLARE_INTERFACE(ITvFilterNode, "651F212C-B19E-4EEB-8BDB-CCAB1FD49F3E");
struct ITvFilterNode : IDispatch {
    // DISPID 2, slot 7: adds the condition "field <comparison> value" (comparison 1: equal;
    // for a list field: the list holds the value). The value is data, converted to text.
    virtual HRESULT BuildFilter(BSTR field, LONG comparison, VARIANT value) = 0;

protected:
    ~ITvFilterNode() = default;
};

TVMX_DECLARE_INTERFACE(ITvResultSet, "E325FF81-304A-40AE-AE56-E69630770FB5");
struct ITvResultSet : IDispatch {
    virtual HRESULT GetNumberOfColumns(LONG* count) = 0;  // DISPID 1, slot 7
    // DISPID 4, slot 8: the current row's value of column `column` (from 1), VT_BSTR.
    virtual HRESULT GetColumnValue(LONG column, VARIANT* value) = 0;
    // DISPID 5, slot 9: moves to the next row; *status 1 when a row is current, 0 at the end.
    virtual HRESULT MoveNext(LONG* status) = 0;
    // DISPID 6, slot 10: runs the query (a snapshot); before the first row.
    virtual HRESULT Execute() = 0;

protected:
    ~ITvResultSet() = default;
};

TVMX_DECLARE_INTERFACE(ITvWorkspace, "ADA5CDFD-7B2B-45D5-8D06-2D59C8A7307B");
struct ITvWorkspace : IDispatch {
    // DISPID 1, slot 7: the paths of the public queries (kind 1) as VT_ARRAY|VT_VARIANT of
    // texts, VT_EMPTY when there are none. Other kinds give no queries.
    virtual HRESULT GetQueryList(SHORT kind, VARIANT* paths) = 0;
    // DISPID 2, slot 8: a new query definition from the saved query; fails when it is missing.
    virtual HRESULT GetQueryDef(BSTR path, ITvQueryDef** query) = 0;

protected:
    ~ITvWorkspace() = default;
};

TVMX_DECLARE_INTERFACE(ITvAssociateDialog, "B252818D-1BAD-486E-A226-76C6E61BF06B");
struct ITvAssociateDialog : IDispatch {
    virtual HRESULT put_HelpRoot(BSTR folder) = 0;               // DISPID 1, slot 7
    virtual HRESULT put_HtmlHelp(BSTR topic) = 0;                // DISPID 2, slot 8
    virtual HRESULT put_EntityDefName(BSTR record_type) = 0;     // DISPID 3, slot 9
    // DISPID 4, slot 10: accepted for callers that set it; the list comes from QueryDef.
    virtual HRESULT put_AssociateQueryDef(IDispatch* query) = 0;
    // DISPID 5, slot 11: the records to choose from and the columns shown (without
    // one: every record of EntityDefName with its headline).
    virtual HRESULT put_QueryDef(IDispatch* query) = 0;
    // DISPID 6 / 7, slots 12 / 13: display names and record types (same bounds) of
    // the records associated now; they start out chosen.
    virtual HRESULT put_AssociatedDefectArray(VARIANT names) = 0;
    virtual HRESULT put_AssociatedEntDefNames(VARIANT record_types) = 0;
    virtual HRESULT put_Title(BSTR title) = 0;                   // DISPID 8, slot 14
    // DISPID 9, slot 15: shows the dialog modally. offer_series: show "OK for the rest
    // of the series"; read_only: nothing can be changed; multiple: several records may
    // be chosen. *result 0 accepted, 1 cancelled, 2 accepted for the rest of the series.
    virtual HRESULT StartDialog(VARIANT_BOOL offer_series, VARIANT_BOOL read_only, VARIANT_BOOL multiple,
                                LONG* result) = 0;
    // DISPID 10, slot 16: the chosen records after StartDialog accepted.
    virtual HRESULT get_AssociatedEntities(ITvAssociatedEntities** chosen) = 0;

protected:
    ~ITvAssociateDialog() = default;
};

TVMX_DECLARE_INTERFACE(ITvAssociatedEntities, "A823B792-23F1-4C68-BCAD-290013A67E5A");
struct ITvAssociatedEntities : IDispatch {
    virtual HRESULT get_Count(LONG* count) = 0;  // DISPID 1, slot 7
    // DISPID 0, slot 8: the index-th chosen record (from 1); E_INVALIDARG out of range.
    virtual HRESULT Item(LONG index, ITvAssociatedEntity** item) = 0;

protected:
    ~ITvAssociatedEntities() = default;
};

TVMX_DECLARE_INTERFACE(ITvAssociatedEntity, "5835267A-C5F5-4EB7-81D0-51F0D7275D49");
struct ITvAssociatedEntity : IDispatch {
    virtual HRESULT get_EktEntity(EktEntity** record) = 0;  // DISPID 1, slot 7
    virtual HRESULT get_Name(BSTR* display_name) = 0;       // DISPID 2, slot 8

protected:
    ~ITvAssociatedEntity() = default;
};
