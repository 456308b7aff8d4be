#include "system_call_faults.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>

// The import address table's slots, which the import library names.
extern "C" void* __imp_WriteFile;
extern "C" void* __imp_GetNamedPipeInfo;
extern "C" void* __imp_GetNamedPipeHandleStateA;

namespace {

using WriteFileFunction = BOOL(WINAPI*)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);

WriteFileFunction system_write_file = nullptr;
HANDLE scripted_handle = nullptr;
std::array<WriteFileAnswer, 8> answers{};
std::size_t next_answer = 0;
std::size_t answers_left = 0;
std::vector<DWORD> requested;

BOOL WINAPI scripted_write_file(HANDLE handle, LPCVOID bytes, DWORD size, LPDWORD count,
                                LPOVERLAPPED overlapped) {
  if (handle == scripted_handle) {
    requested.push_back(size);
  }
  if (answers_left == 0 || handle != scripted_handle) {
    return system_write_file(handle, bytes, size, count, overlapped);
  }
  const WriteFileAnswer answer = answers[next_answer++];
  --answers_left;
  if (answer.count > 0) {
    return system_write_file(handle, bytes, std::min(size, answer.count), count, overlapped);
  }
  *count = 0;
  if (answer.error != ERROR_SUCCESS) {
    SetLastError(answer.error);
    return FALSE;
  }
  return TRUE;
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

// Puts `function` in `slot` and gives what was there.
void* swap_import(void** slot, void* function) {
  DWORD protection = 0;
  if (VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection) == FALSE) {
    std::abort();
  }
  void* previous = *slot;
  *slot = function;
  VirtualProtect(slot, sizeof *slot, protection, &protection);
  return previous;
}

}  // namespace

WriteFileScript::WriteFileScript(HANDLE handle, std::initializer_list<WriteFileAnswer> script) {
  if (script.size() > answers.size() || system_write_file != nullptr) {
    std::abort();
  }
  std::copy(script.begin(), script.end(), answers.begin());
  scripted_handle = handle;
  next_answer = 0;
  answers_left = script.size();
  requested.clear();
  system_write_file = reinterpret_cast<WriteFileFunction>(
      swap_import(&__imp_WriteFile, reinterpret_cast<void*>(&scripted_write_file)));
}

WriteFileScript::~WriteFileScript() {
  swap_import(&__imp_WriteFile, reinterpret_cast<void*>(system_write_file));
  system_write_file = nullptr;
  scripted_handle = nullptr;
  answers_left = 0;
}

std::vector<DWORD> WriteFileScript::requests() const { return requested; }

PipeQueriesRefused::PipeQueriesRefused(bool state_too)
    : info_(swap_import(&__imp_GetNamedPipeInfo, reinterpret_cast<void*>(&refused_pipe_info))) {
  if (state_too) {
    state_ =
        swap_import(&__imp_GetNamedPipeHandleStateA, reinterpret_cast<void*>(&refused_pipe_state));
  }
}

PipeQueriesRefused::~PipeQueriesRefused() {
  swap_import(&__imp_GetNamedPipeInfo, info_);
  if (state_ != nullptr) {
    swap_import(&__imp_GetNamedPipeHandleStateA, state_);
  }
}
