#pragma once
// CDbModifyEntity: the edit guard of one Tavrel record. What it holds is
// under edit; CommitChanges writes and releases it, AbortChanges (and the
// destructor) reverts and releases it.
#include <string_view>

#include "com/dispatch.h"
#include "com/ptr.h"

namespace tvmxint {

class CDbModifyEntity {
public:
    CDbModifyEntity() = default;
    // Holds `record`, a record just created (already under edit).
    explicit CDbModifyEntity(IDispatch* record);
    virtual ~CDbModifyEntity();
    CDbModifyEntity(const CDbModifyEntity&) = delete;
    CDbModifyEntity& operator=(const CDbModifyEntity&) = delete;

    void Attach(IDispatch* record);
    // Puts `record` under edit with `action` through its session, unless the
    // guard holds a record already. Failure: message 105.
    void BeginChanges(IDispatch* record, std::u16string_view action);
    // Validates and commits what is held (nothing held: nothing done). A
    // validation or commit refusal, or a failed call, raises message 107 and
    // the record stays held (so it is reverted when the guard goes).
    void CommitChanges();
    // Reverts what is held and releases it; a failed revert raises
    // com::AutomationError (the record is released all the same).
    void AbortChanges();

    IDispatch* Held() const { return record_.get(); }

private:
    com::Ptr<IDispatch> record_;
};

}  // namespace tvmxint
