/*
 * Redirects the program's own calls to a few Windows functions by overwriting their slots in the
 * import address table, so that tests can script, record or refuse them. Each class swaps its
 * replacements in when made and puts the previous pointers back when destroyed. The replacements
 * must keep the system's signatures and get no object, so scripts, counts and saved pointers are
 * shared at namespace scope. That allows one WriteFileScript and one SystemMemoryWatch at a time;
 * a second aborts.
 */
#include "system_call_faults.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdlib>

#include "system_memory.hpp"

// The import address table's slots, which the import library names.
extern "C" void* __imp_WriteFile;
extern "C" void* __imp_Sleep;
extern "C" void* __imp_VirtualAlloc;
extern "C" void* __imp_VirtualFree;
extern "C" void* __imp_GetNamedPipeInfo;
extern "C" void* __imp_GetNamedPipeHandleStateA;

namespace {

using WriteFileFunction = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);
using SleepFunction = void(WINAPI*)(DWORD);

// Not null exactly while a script is installed, which the constructor checks.
WriteFileFunction system_write_file = nullptr;
SleepFunction system_sleep = nullptr;
HANDLE scripted_handle = nullptr;
std::array<WriteFileAnswer, 8> answers{};
std::size_t next_answer = 0;
std::size_t answers_left = 0;
std::vector<WriteFileCall> recorded;
// The thread that last wrote to the scripted handle, and what it has slept
// since; any thread may sleep while it writes.
std::atomic<DWORD> writing_thread = 0;
std::atomic<DWORD> slept_ms = 0;

// Uses up one answer per write to the scripted handle. With {2}, {0, ERROR_DISK_FULL} and a
// six-byte line, the first call really writes min(6, 2) = 2 bytes and the second takes none and
// fails.
BOOL answer_write_file(HANDLE handle, LPCVOID bytes, DWORD size, LPDWORD count,
                       LPOVERLAPPED overlapped) {
  // Other handles, and the scripted one once its answers run out, get the system's behaviour.
  if (answers_left == 0 || handle != scripted_handle) {
    return system_write_file(handle, bytes, size, count, overlapped);
  }
  const WriteFileAnswer answer = answers[next_answer++];
  --answers_left;
  if (answer.count > 0) {
    return system_write_file(handle, bytes, std::min(size, answer.count), count, overlapped);
  }
  *count = 0;
  // A count of 0 without an error is a success that took nothing, as a full non-blocking pipe
  // gives.
  if (answer.error != ERROR_SUCCESS) {
    SetLastError(answer.error);
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI scripted_write_file(HANDLE handle, LPCVOID bytes, DWORD size, LPDWORD count,
                                LPOVERLAPPED overlapped) {
  const BOOL succeeded = answer_write_file(handle, bytes, size, count, overlapped);
  if (handle == scripted_handle) {
    const DWORD taken = succeeded != FALSE && count != nullptr ? *count : 0;
    // A different thread has begun to write, so sleep counted for the previous one is dropped.
    if (writing_thread.exchange(GetCurrentThreadId()) != GetCurrentThreadId()) {
      slept_ms = 0;
    }
    // Taking the total and zeroing it together gives each call only the sleep since the one
    // before: a write, Sleep(1), Sleep(2) and a write record 3 for the second.
    recorded.push_back({size, taken, slept_ms.exchange(0)});
  }
  return succeeded;
}

void WINAPI recorded_sleep(DWORD milliseconds) {
  // Leaves out the pauses of other threads, such as a test's reader.
  if (GetCurrentThreadId() == writing_thread) {
    slept_ms += milliseconds;
  }
  system_sleep(milliseconds);
}

BOOL WINAPI refused_pipe_info(HANDLE /*pipe*/, LPDWORD /*flags*/, LPDWORD /*out_buffer*/,
                              LPDWORD /*in_buffer*/, LPDWORD /*instances*/) {
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

BOOL WINAPI refused_pipe_state(HANDLE /*pipe*/, LPDWORD /*state*/, LPDWORD /*instances*/,
                               LPDWORD /*count*/, LPDWORD /*timeout*/, LPSTR /*user*/,
                               DWORD /*user_size*/) {
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

// What a SystemMemoryWatch sees.
using VirtualAllocFunction = LPVOID(WINAPI*)(LPVOID, SIZE_T, DWORD, DWORD);
using VirtualFreeFunction = BOOL(WINAPI*)(LPVOID, SIZE_T, DWORD);
VirtualAllocFunction system_virtual_alloc = nullptr;
VirtualFreeFunction system_virtual_free = nullptr;
std::atomic<bool> fail_next_virtual_alloc = false;
std::atomic<int> virtual_allocs = 0;
std::atomic<int> virtual_frees = 0;
std::atomic<void*> last_allocated = nullptr;
std::atomic<std::size_t> last_allocated_size = 0;
std::atomic<void*> last_released = nullptr;

LPVOID WINAPI watched_virtual_alloc(LPVOID address, SIZE_T size, DWORD type, DWORD protection) {
  // Counted before the refusal below, so a refused request counts as well.
  ++virtual_allocs;
  // The exchange clears the flag, so one request fails and the next goes through.
  if (fail_next_virtual_alloc.exchange(false)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  LPVOID allocated = system_virtual_alloc(address, size, type, protection);
  last_allocated = allocated;
  last_allocated_size = size;
  return allocated;
}

// Only a release of the whole region, by its address and a size of 0, gives
// it back.
BOOL WINAPI watched_virtual_free(LPVOID address, SIZE_T size, DWORD type) {
  ++virtual_frees;
  // A free of any other kind stores null, which also forgets an earlier release.
  last_released = type == MEM_RELEASE && size == 0 ? address : nullptr;
  return system_virtual_free(address, size, type);
}

// Puts `function` in `slot` and gives what was there.
void* swap_import(void** slot, void* function) {
  DWORD protection = 0;
  // The table may lie in read-only pages, so the slot is made writable for the exchange and its
  // protection restored afterwards.
  if (VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection) == FALSE) {
    std::abort();
  }
  void* previous = *slot;
  *slot = function;
  VirtualProtect(slot, sizeof *slot, protection, &protection);
  return previous;
}

// The same, for a function of the slot's own type.
template <typename Function>
Function swap_import(void** slot, Function function) {
  // The cast to void* selects the overload above, since a plain function is preferred to a
  // template on an equal match; this does not call itself.
  return reinterpret_cast<Function>(swap_import(slot, reinterpret_cast<void*>(function)));
}

}  // namespace

WriteFileScript::WriteFileScript(HANDLE handle, std::initializer_list<WriteFileAnswer> script) {
  // A nested script would save scripted_write_file as the system's function, and a passed-on write
  // would then call itself without end.
  if (script.size() > answers.size() || system_write_file != nullptr) {
    std::abort();
  }
  std::copy(script.begin(), script.end(), answers.begin());
  scripted_handle = handle;
  next_answer = 0;
  answers_left = script.size();
  recorded.clear();
  writing_thread = 0;
  slept_ms = 0;
  system_write_file = swap_import(&__imp_WriteFile, &scripted_write_file);
  system_sleep = swap_import(&__imp_Sleep, &recorded_sleep);
}

WriteFileScript::~WriteFileScript() {
  // The slots go back first, because the replacements call through the pointers cleared below.
  swap_import(&__imp_WriteFile, system_write_file);
  swap_import(&__imp_Sleep, system_sleep);
  system_write_file = nullptr;
  system_sleep = nullptr;
  scripted_handle = nullptr;
  answers_left = 0;
}

// Copies the record without a lock, so the writing thread must have ended.
std::vector<WriteFileCall> WriteFileScript::calls() const { return recorded; }

std::vector<DWORD> WriteFileScript::requests() const {
  std::vector<DWORD> sizes;
  for (const WriteFileCall& call : recorded) {
    sizes.push_back(call.requested);
  }
  return sizes;
}

PipeQueriesRefused::PipeQueriesRefused(bool state_too)
    : info_(swap_import(&__imp_GetNamedPipeInfo, reinterpret_cast<void*>(&refused_pipe_info))) {
  if (state_too) {
    state_ =
        swap_import(&__imp_GetNamedPipeHandleStateA, reinterpret_cast<void*>(&refused_pipe_state));
  }
}

PipeQueriesRefused::~PipeQueriesRefused() {
  swap_import(&__imp_GetNamedPipeInfo, info_);
  // Null means the state query was left alone.
  if (state_ != nullptr) {
    swap_import(&__imp_GetNamedPipeHandleStateA, state_);
  }
}

SystemMemoryWatch::SystemMemoryWatch() {
  if (system_virtual_alloc != nullptr) {
    std::abort();
  }
  virtual_allocs = 0;
  virtual_frees = 0;
  last_allocated = nullptr;
  last_allocated_size = 0;
  last_released = nullptr;
  system_virtual_alloc = swap_import(&__imp_VirtualAlloc, &watched_virtual_alloc);
  system_virtual_free = swap_import(&__imp_VirtualFree, &watched_virtual_free);
}

SystemMemoryWatch::~SystemMemoryWatch() {
  swap_import(&__imp_VirtualAlloc, system_virtual_alloc);
  swap_import(&__imp_VirtualFree, system_virtual_free);
  system_virtual_alloc = nullptr;
  system_virtual_free = nullptr;
  // The constructor does not reset this flag, so a failure asked for but not used would otherwise
  // reach the next watch.
  fail_next_virtual_alloc = false;
}

int SystemMemoryWatch::taken() const { return virtual_allocs; }

int SystemMemoryWatch::returned() const { return virtual_frees; }

std::size_t SystemMemoryWatch::last_taken_size() const { return last_allocated_size; }

bool SystemMemoryWatch::returned_the_last_taken() const {
  // Without the null check, a watch that had seen no calls would answer true, both pointers being
  // null.
  return last_released != nullptr && last_released == last_allocated;
}

void SystemMemoryWatch::fail_next_take() const { fail_next_virtual_alloc = true; }
