// Records (EktEntity) and their field objects.
#include "common.h"

namespace tavrel::automation {
namespace {

// Puts store records and their fields within reach of automation clients. CEntity keeps a shared
// Record and passes calls on to it, and text results go out through put_text. The three calls that
// change a field share field_operation, which turns the VARIANT into a FieldValue and hands a
// refusal back as text. GetFieldValue gives out a CField that shares the same Record and reads it
// on each call instead of keeping a copy of the value. init has to come first, because the other
// methods use record_ without checking it.
class CEntity : public DualObject<EktEntity>, public ITvRecordAccess {
public:
    void init(std::shared_ptr<Record> record) { record_ = std::move(record); }

    // Adds the internal ITvRecordAccess to what the base answers. The cast is needed because
    // ITvRecordAccess is a second base class, so its pointer differs from the EktEntity one.
    HRESULT InternalQueryInterface(REFIID riid, void** ppv) {
        if (riid == IID_ITvRecordAccess) {
            *ppv = static_cast<ITvRecordAccess*>(this);
            return S_OK;
        }
        return DualObject<EktEntity>::InternalQueryInterface(riid, ppv);
    }
    const std::shared_ptr<Record>& record() override { return record_; }

    HRESULT GetDbId(LONG* dbid) override {
        if (!dbid) return E_POINTER;
        *dbid = static_cast<LONG>(record_->dbid());
        return S_OK;
    }
    HRESULT GetEntityDefName(BSTR* type) override { return guard([&] { return put_text(type, record_->type()); }); }
    HRESULT Revert() override {
        return guard([&] {
            record_->revert();
            return S_OK;
        });
    }
    // Passes the whole FieldValue on, so a list is accepted here, while AddFieldValue and
    // DeleteFieldValue hand over only v.text and therefore turn lists down.
    HRESULT SetFieldValue(BSTR field, VARIANT value, BSTR* error) override {
        return field_operation(field, value, error, [&](const std::string& name, const FieldValue& v) {
            return record_->set_field(name, v);
        });
    }
    HRESULT AddFieldValue(BSTR field, VARIANT value, BSTR* error) override {
        return field_operation(field, value, error, [&](const std::string& name, const FieldValue& v) {
            return v.is_list ? std::string("AddFieldValue takes one value, not a list")
                             : record_->add_to_field(name, v.text);
        });
    }
    HRESULT DeleteFieldValue(BSTR field, VARIANT value, BSTR* error) override {
        return field_operation(field, value, error, [&](const std::string& name, const FieldValue& v) {
            return v.is_list ? std::string("DeleteFieldValue takes one value, not a list")
                             : record_->delete_from_field(name, v.text);
        });
    }
    HRESULT GetDisplayName(BSTR* name) override { return guard([&] { return put_text(name, record_->display_name()); }); }
    HRESULT GetSession(EktSession** session) override {
        return guard([&] {
            if (record_->session()->ended()) throw StoreError("the Tavrel session has ended");
            return make_session(record_->session(), session);
        });
    }
    // The text comes from the record itself; the automation client takes an empty one as success
    // and anything else as the reason for a refusal.
    HRESULT Commit(BSTR* error) override { return guard([&] { return put_text(error, record_->commit()); }); }
    HRESULT Validate(BSTR* error) override { return guard([&] { return put_text(error, record_->validate()); }); }
    HRESULT GetFieldValue(BSTR field, ITvField** value) override {
        // Cleared ahead of guard, so a caller sees null if one of the checks below throws.
        if (value) *value = nullptr;
        return guard([&] {
            std::string name = utf8(field);
            if (record_->session()->ended()) throw StoreError("the Tavrel session has ended");
            // The id and dbid fields skip the schema lookup; any other name has to be a field of
            // this record's type.
            if (name != kIdField && name != kDbidField)
                record_->session()->database().schema().require_field(record_->type(), name);
            return make_field(record_, name, value);
        });
    }

private:
    // Runs op only when the VARIANT could be converted; otherwise why still holds the reason from
    // field_value_of. Either way the text lands in error, so a refused value is not a failed
    // HRESULT. For example, AddFieldValue with a list puts "AddFieldValue takes one value, not a
    // list" there.
    template <class Op>
    HRESULT field_operation(BSTR field, const VARIANT& value, BSTR* error, Op op) {
        if (!error) return E_POINTER;
        *error = nullptr;
        return guard([&] {
            FieldValue v;
            std::string why;
            if (field_value_of(value, &v, &why)) why = op(utf8(field), v);
            return put_text(error, why);
        });
    }

    std::shared_ptr<Record> record_;
};

class CField : public DualObject<ITvField> {
public:
    void init(std::shared_ptr<Record> record, std::string field) {
        record_ = std::move(record);
        field_ = std::move(field);
    }

    HRESULT GetName(BSTR* name) override { return guard([&] { return put_text(name, field_); }); }
    HRESULT GetValue(BSTR* value) override { return guard([&] { return put_text(value, record_->text(field_)); }); }
    HRESULT GetValueAsVariant(VARIANT* value) override {
        if (!value) return E_POINTER;
        // VariantInit marks the result VT_EMPTY without freeing earlier contents, so the caller
        // gets a valid empty VARIANT if reading the field throws.
        VariantInit(value);
        return guard([&] {
            FieldValue v = record_->value(field_);
            if (v.is_list) {
                *value = text_array(v.items);
            } else {
                value->bstrVal = make_bstr(v.text);
                // The type is set only after make_bstr has returned; if that throws, the VARIANT
                // is still VT_EMPTY and does not claim to own a string.
                value->vt = VT_BSTR;
            }
            return S_OK;
        });
    }

private:
    std::shared_ptr<Record> record_;
    std::string field_;
};

}  // namespace

HRESULT make_entity(std::shared_ptr<Record> record, EktEntity** out) {
    return create<CEntity>(out, std::move(record));
}

HRESULT make_field(std::shared_ptr<Record> record, std::string field, ITvField** out) {
    return create<CField>(out, std::move(record), std::move(field));
}

}  // namespace tavrel::automation
