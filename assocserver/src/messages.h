/*
 * Names the string table ids, so that throw sites and the fallbacks given to RunMethodBody need no
 * bare numbers.
 */
#pragma once
// Message ids of the server's string table (the texts are in messages.cpp).
#include "win/types.h"

namespace tvmxint {

// Values are written out because they must match kMessages, gaps included; an implied value after
// 105 would be 106, which has no text.
enum MessageId : UINT {
    kMsgModuleName = 100,
    kMsgEntityMissing = 101,
    kMsgNotConfigured = 102,
    kMsgCreateFailed = 103,
    kMsgTavrelUnexpected = 104,
    kMsgEditFailed = 105,
    kMsgCommitFailed = 107,
    kMsgVersionInaccessible = 109,
    kMsgAssociateFailed = 110,
    kMsgEnumHyperlinks = 111,
    kMsgRemoveHyperlink = 112,
    kMsgMorvexUnexpected = 113,
    kMsgReadChangeSet = 114,
    kMsgIndexOutOfRange = 115,
    kMsgLogonFailed = 117,
    kMsgRemoveHyperlinks = 118,
    kMsgChangeSetInaccessible = 119,
    kMsgUnexpectedVersions = 120,
    kMsgUnexpectedRequestSet = 121,
    kMsgUnexpectedChangeSet = 122,
    kMsgUnexpectedChangeSets = 123,
    kMsgUnexpectedRequestList = 124,
    kMsgUnexpectedAdd = 125,
    kMsgUnexpectedRemove = 126,
    kMsgRenameFailed = 127,
};

}  // namespace tvmxint
