// The session (EktSession), its database object and its workspace.
#include "common.h"

namespace tavrel::automation {
namespace {

// Presents a logged-on session as the place where clients get records, queries, result sets, the
// database object and the workspace. Methods that reach the store through open() throw once the
// session has ended. Queries, result sets and the workspace share ownership of the Session and
// keep it alive after the CSession is released, whereas CDatabase holds only a name. The make_
// functions at the end build these objects for the other files too.
class CSession : public DualObject<EktSession> {
public:
    void init(std::shared_ptr<Session> session) { session_ = std::move(session); }

    HRESULT GetUserLoginName(BSTR* login) override {
        return guard([&] { return put_text(login, open().user().login); });
    }
    HRESULT BuildEntity(BSTR record_type, EktEntity** record) override {
        return guard([&] { return make_entity(open().new_record(utf8(record_type)), record); });
    }
    // Works on the Record behind the given object, so the object the caller already holds is the
    // one that comes under edit. An object from which record_of gets no record is refused.
    HRESULT EditEntity(EktEntity* record, BSTR action) override {
        return guard([&] {
            auto target = record_of(record);
            if (!target) throw StoreError("EditEntity needs a Tavrel record");
            open().edit(*target, utf8(action));
            return S_OK;
        });
    }
    HRESULT BuildResultSet(ITvQueryDef* query, ITvResultSet** result) override {
        return guard([&] {
            auto state = query_of(query);
            if (!state) throw StoreError("BuildResultSet needs a Tavrel query definition");
            // The definition is passed by value, so changes made to the query afterwards do not
            // reach this result set. It runs on this session, whichever one the query was built
            // with.
            return make_result_set(session_, state->def, result);
        });
    }
    HRESULT GetEntity(BSTR record_type, BSTR display_name, EktEntity** record) override {
        if (record) *record = nullptr;
        return guard([&] { return make_entity(open().get_record(utf8(record_type), utf8(display_name)), record); });
    }
    HRESULT BuildQuery(BSTR record_type, ITvQueryDef** query) override {
        return guard([&] {
            QueryDef def;
            def.record_type = utf8(record_type);
            // Checking the type here makes an unknown record type fail at once, before a query
            // object exists.
            open().database().schema().require_type(def.record_type);
            return make_query(session_, std::move(def), query);
        });
    }
    HRESULT GetSessionDatabase(ITvDatabase** database) override {
        return guard([&] { return make_database(open().database().name(), database); });
    }
    HRESULT GetWorkSpace(ITvWorkspace** workspace) override {
        return guard([&] {
            // Called only for its check that the session has not ended; the workspace itself takes
            // the shared pointer.
            open();
            return make_workspace(session_, workspace);
        });
    }

private:
    // Gives the live session or throws; callers run it inside guard.
    Session& open() {
        if (session_->ended()) throw StoreError("the Tavrel session has ended");
        return *session_;
    }
    std::shared_ptr<Session> session_;
};

class CDatabase : public DualObject<ITvDatabase> {
public:
    void init(std::string name) { name_ = std::move(name); }
    HRESULT get_Name(BSTR* name) override { return guard([&] { return put_text(name, name_); }); }

private:
    std::string name_;
};

class CWorkspace : public DualObject<ITvWorkspace> {
public:
    void init(std::shared_ptr<Session> session) { session_ = std::move(session); }

    // Leaves paths as VT_EMPTY, with S_OK, both for a kind other than 1 and when there are no
    // public queries. Callers must therefore test for VT_EMPTY before treating the result as an
    // array.
    HRESULT GetQueryList(SHORT kind, VARIANT* paths) override {
        if (!paths) return E_POINTER;
        VariantInit(paths);
        return guard([&] {
            if (kind != 1) return S_OK;  // only public queries are kept
            std::vector<std::string> list = session_->database().query_paths();
            if (!list.empty()) *paths = text_array(list);
            return S_OK;
        });
    }
    // The new object holds its own QueryDef, so columns and filters added through it go into that
    // definition.
    HRESULT GetQueryDef(BSTR path, ITvQueryDef** query) override {
        if (query) *query = nullptr;
        return guard([&] { return make_query(session_, session_->public_query(utf8(path)), query); });
    }

private:
    std::shared_ptr<Session> session_;
};

}  // namespace

HRESULT make_session(std::shared_ptr<Session> session, EktSession** out) {
    return create<CSession>(out, std::move(session));
}

HRESULT make_database(std::string name, ITvDatabase** out) { return create<CDatabase>(out, std::move(name)); }

HRESULT make_workspace(std::shared_ptr<Session> session, ITvWorkspace** out) {
    return create<CWorkspace>(out, std::move(session));
}

}  // namespace tavrel::automation
