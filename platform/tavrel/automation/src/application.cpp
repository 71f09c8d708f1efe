// Tavrel.Application2 (log-on) and the session wrapper.
#include <unistd.h>

#include "common.h"
#include "tavrel/store/credentials.h"
#include "tavrel/store/logon.h"

namespace tavrel::automation {
namespace {

// A log-on argument as text: missing, empty and VT_EMPTY all count as not given.
std::string argument_text(const VARIANT& given, const char* what) {
    FieldValue value;
    std::string why;
    // Numbers, truth values and record objects pass as well, since field_value_of turns them into
    // text: a login given as the number 42 arrives as "42". Arrays are refused here because
    // field_value_of accepts them as lists.
    if (!field_value_of(given, &value, &why) || value.is_list)
        throw StoreError(std::string("the ") + what + " of the Tavrel log-on must be a text");
    return value.text;
}

// Holds the log-on's Session jointly with the objects made from it. The two factories check
// ended() first, so no new object starts on a finished session, while the login and database names
// are read without that check.
class CSessionWrapper : public DualObject<ITvSessionWrapper> {
public:
    void init(std::shared_ptr<Session> session) { session_ = std::move(session); }

    HRESULT get_UserLoginName(BSTR* login) override {
        return guard([&] { return put_text(login, session_->user().login); });
    }
    HRESULT get_DatabaseName(BSTR* name) override {
        return guard([&] { return put_text(name, session_->database().name()); });
    }
    HRESULT get_EktSession(EktSession** session) override {
        return guard([&] {
            if (session_->ended()) throw StoreError("the Tavrel session has ended");
            return make_session(session_, session);
        });
    }
    HRESULT CreateAssociateDialog(ITvAssociateDialog** dialog) override {
        return guard([&] {
            if (session_->ended()) throw StoreError("the Tavrel session has ended");
            return make_dialog(session_, dialog);
        });
    }
    HRESULT Logoff() override {
        return guard([&] {
            // The Session is shared, so its end is seen by the objects already handed out as well
            // as by this wrapper.
            session_->end();
            return S_OK;
        });
    }

private:
    std::shared_ptr<Session> session_;
};

}  // namespace

// The class behind Tavrel.Application2; it keeps no state of its own.
class CApplication : public DualObject<ITvApplication> {
public:
    HRESULT get_Version(BSTR* version) override { return guard([&] { return put_text(version, "2.0"); }); }

    HRESULT GetSession(VARIANT application, VARIANT login, VARIANT password, VARIANT database, VARIANT,
                       VARIANT, VARIANT, VARIANT, ITvSessionWrapper** wrapper) override {
        // Tested before guard, so a null pointer gives a plain E_POINTER without error info.
        // Clearing *wrapper next ensures that a failed log-on leaves null there.
        if (!wrapper) return E_POINTER;
        *wrapper = nullptr;
        return guard([&] {
            // Called only for its check: the text is dropped, but an array as application name
            // still fails the log-on.
            argument_text(application, "application name");
            std::string user = argument_text(login, "login name");
            std::string db = argument_text(database, "database name");
            std::shared_ptr<Session> session;
            // An empty login name selects the ticket, and the password argument is then not looked
            // at.
            if (user.empty()) {
                session = logon_with_ticket();
                // A database given along with a ticket must match the ticket's; it cannot switch
                // to another one. An empty name accepts whatever the ticket names.
                if (!db.empty() && db != session->database().name())
                    throw StoreError("the Tavrel login ticket is for the database '" + session->database().name() +
                                     "', not '" + db + "'");
            } else {
                if (db.empty()) {
                    try {
                        // Only the database name is taken from the ticket; the user stays the one
                        // given.
                        db = read_ticket_file().database;
                    } catch (const StoreError& e) {
                        // Joins both causes in one message, so the caller learns that naming a
                        // database would also have helped.
                        throw StoreError(std::string("the Tavrel log-on names no database, and ") + e.what());
                    }
                }
                session = logon_with_password(db, user, argument_text(password, "password"));
            }
            return make_wrapper(std::move(session), wrapper);
        });
    }
};

HRESULT application_class_object(REFIID riid, void** ppv) {
    return com::ClassFactory<CApplication>::Create(riid, ppv);
}

HRESULT make_wrapper(std::shared_ptr<Session> session, ITvSessionWrapper** out) {
    return create<CSessionWrapper>(out, std::move(session));
}

}  // namespace tavrel::automation
