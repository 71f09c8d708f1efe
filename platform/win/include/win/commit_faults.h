#pragma once
// Faults at store commits, for tests of programs that a test does not run
// in its own process (trigger programs started by Morvex's trigger runner).
//
// Every store calls commit_fault(store) just before it commits a
// transaction ("tavrel", "morvex"), and the registry before it opens its
// store ("registry-open"). The environment of the process chooses what
// happens:
//   TVMX_COMMIT_FAULT="<program>:<store>:<n>[+]:<kind>[,...]"
//       at the n-th call (1-based; with "+" the n-th and every later one)
//       for <store> in a process of <program> (its executable's name): kind
//       "kill" ends the process with SIGKILL before the commit is written;
//       kind "full" makes the commit or open fail as on a full disk
//       (kCommitFull)
//   TVMX_COMMIT_LOG=<file>
//       appends "<program> <store> <n>" for every commit, one a line
// Without them a call costs one check of a flag read once.
namespace win {

enum CommitFault {
    kCommitGoesOn = 0,  // commit as usual
    kCommitFull = 1,    // fail the commit with the store's "disk full" error
};

CommitFault commit_fault(const char* store);

}  // namespace win
