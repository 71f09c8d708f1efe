#include "db_modify_entity.h"

#include "exception_msg.h"
#include "platform_calls.h"
#include "trace.h"

namespace tvmxint {

CDbModifyEntity::CDbModifyEntity(IDispatch* record) {
    MethodTrace trace("CDbModifyEntity::CDbModifyEntity", this);
    Attach(record);
}

CDbModifyEntity::~CDbModifyEntity() {
    MethodTrace trace("CDbModifyEntity::~CDbModifyEntity", this);
    if (!record_) return;
    try {
        AbortChanges();
    } catch (...) {
        // The guard goes away on an error path already being reported; a
        // failed revert leaves the edit to end with the session.
    }
}

void CDbModifyEntity::Attach(IDispatch* record) {
    MethodTrace trace("CDbModifyEntity::Attach", this);
    record_ = record;
}

void CDbModifyEntity::BeginChanges(IDispatch* record, std::u16string_view action) {
    MethodTrace trace("CDbModifyEntity::BeginChanges", this);
    if (record_) return;
    try {
        com::Ptr<IDispatch> session = tavrel::RecordSession(record);
        tavrel::EditEntity(session.get(), record, action);
    } catch (const com::AutomationError& error) {
        throw CExceptionMsg(kMsgEditFailed, {tavrel::DisplayName(record), ErrorText(error), u""});
    }
    record_ = record;
}

void CDbModifyEntity::CommitChanges() {
    MethodTrace trace("CDbModifyEntity::CommitChanges", this);
    if (!record_) return;
    IDispatch* record = record_.get();
    auto refuse = [&](std::u16string_view reason) {
        com::Ptr<IDispatch> session = tavrel::RecordSession(record);
        throw CExceptionMsg(kMsgCommitFailed, {tavrel::RecordType(record), tavrel::DisplayName(record),
                                               tavrel::DatabaseName(session.get()), reason});
    };
    std::u16string refusal;
    try {
        refusal = tavrel::Validate(record);
        // A refused commit is a failure like a refused validation: the
        // record stays under edit and nothing may count as written.
        if (refusal.empty()) refusal = tavrel::Commit(record);
    } catch (const com::AutomationError& error) {
        refuse(ErrorText(error));
    }
    if (!refusal.empty()) refuse(refusal);
    record_ = nullptr;
}

void CDbModifyEntity::AbortChanges() {
    MethodTrace trace("CDbModifyEntity::AbortChanges", this);
    com::Ptr<IDispatch> record = std::move(record_);
    record_ = nullptr;
    if (record) tavrel::Revert(record.get());
}

}  // namespace tvmxint
