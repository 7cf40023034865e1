#include "desktop/integrity.h"

#include <vector>

#include "platform/unique_handle.h"

namespace {

// What reading one process's integrity level gave.
struct IntegrityReading {
  bool read = false;
  bool denied = false;  // the token may not be opened for lack of rights
  DWORD level = 0;
};

IntegrityReading ReadIntegrity(HANDLE process) {
  UniqueHandle ownedToken;
  if (!OpenProcessToken(process, TOKEN_QUERY, ownedToken.put())) {
    IntegrityReading failed;
    failed.denied = GetLastError() == ERROR_ACCESS_DENIED;
    return failed;
  }
  const HANDLE token = ownedToken.get();
  // The label's SID lies behind it in the same buffer and its length varies, so the size
  // is asked for first: a call without a buffer that must fail with exactly this code.
  DWORD size = 0;
  if (GetTokenInformation(token, TokenIntegrityLevel, nullptr, 0, &size)) return {};
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size < sizeof(TOKEN_MANDATORY_LABEL)) {
    return {};
  }
  // Pointer-sized elements: the label starts with a pointer and must be aligned as one.
  std::vector<ULONG_PTR> buffer((size + sizeof(ULONG_PTR) - 1) / sizeof(ULONG_PTR));
  if (!GetTokenInformation(token, TokenIntegrityLevel, buffer.data(), size, &size)) return {};
  const PSID sid = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(buffer.data())->Label.Sid;
  // The sub-authority calls check nothing themselves.
  if (!sid || !IsValidSid(sid)) return {};
  const UCHAR count = *GetSidSubAuthorityCount(sid);
  if (count == 0) return {};
  IntegrityReading reading;
  reading.read = true;
  reading.level = *GetSidSubAuthority(sid, static_cast<DWORD>(count - 1));
  return reading;
}

}  // namespace

bool RunsWithHigherRights(DWORD processId) {
  IntegrityReading other;
  {
    const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
    other = ReadIntegrity(process.get());
  }
  // An elevated program's token is closed to a program that is not elevated.
  if (other.denied) return true;
  if (!other.read) return false;
  // A pseudo handle, which is not closed. Unread, this program counts as one started
  // normally: an elevated Medistar is then still told, where taking it for equal would
  // let Windows drop every key without a word.
  const IntegrityReading own = ReadIntegrity(GetCurrentProcess());
  return other.level > (own.read ? own.level : SECURITY_MANDATORY_MEDIUM_RID);
}
