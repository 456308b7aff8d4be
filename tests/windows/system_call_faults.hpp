// Failures of the system calls the Windows stream makes, on demand. While a
// WriteFileScript lives, the test program's import of WriteFile (its slot in
// the import address table, `__imp_WriteFile`, through which the stream and
// the tests alike call it) leads here first; writes to other handles, and
// those after the script's last answer, go on to the system. Its import of
// Sleep leads here too, so that the sleeps between the writes are seen. The
// pipe queries are refused in the same way while a PipeQueriesRefused lives,
// and VirtualAlloc and VirtualFree are watched while a SystemMemoryWatch
// (tests/system_memory.hpp) does.

#ifndef TESTS_WINDOWS_SYSTEM_CALL_FAULTS_HPP
#define TESTS_WINDOWS_SYSTEM_CALL_FAULTS_HPP

#include <windows.h>

#include <initializer_list>
#include <vector>

// What one WriteFile answers: with `count` above 0, at most that many of the
// bytes asked for go on to the system, and the call answers as the system
// did; with `count` 0, the call does not reach the system and succeeds
// having written nothing, or with `error` set fails with that error.
struct WriteFileAnswer {
  DWORD count;
  DWORD error = ERROR_SUCCESS;
};

// One WriteFile on the scripted handle: the bytes it asked for, those it
// took, and the milliseconds its thread asked Sleep for since that thread's
// previous WriteFile on the handle (0 for the thread's first).
struct WriteFileCall {
  DWORD requested;
  DWORD taken;
  DWORD slept_ms;
};

// The next WriteFile calls on `handle` answer in turn as the script says (at
// most eight; none lets every call go on to the system), and every call on it
// is recorded.
class WriteFileScript {
 public:
  WriteFileScript(HANDLE handle, std::initializer_list<WriteFileAnswer> script);
  ~WriteFileScript();
  WriteFileScript(const WriteFileScript&) = delete;
  WriteFileScript& operator=(const WriteFileScript&) = delete;

  // Each WriteFile on the handle so far, in order. Read them once the calls
  // have ended: a call on another thread adds to them unguarded.
  std::vector<WriteFileCall> calls() const;
  // How many bytes each of those asked for.
  std::vector<DWORD> requests() const;
};

// While one lives, GetNamedPipeInfo, and with `state_too` also
// GetNamedPipeHandleState, fail with ERROR_ACCESS_DENIED for every handle,
// as they do for a handle opened without FILE_READ_ATTRIBUTES.
class PipeQueriesRefused {
 public:
  explicit PipeQueriesRefused(bool state_too);
  ~PipeQueriesRefused();
  PipeQueriesRefused(const PipeQueriesRefused&) = delete;
  PipeQueriesRefused& operator=(const PipeQueriesRefused&) = delete;

 private:
  void* info_;
  void* state_ = nullptr;
};

#endif  // TESTS_WINDOWS_SYSTEM_CALL_FAULTS_HPP
