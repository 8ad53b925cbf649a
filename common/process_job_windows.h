// The job that holds a started program's whole process tree on Windows, for the two programs
// that start others and must not outlive them (the driver and vek-capture): a program is put in
// it suspended, before its first instruction, so whatever it starts is in it too (unless it
// breaks away on purpose, which the job allows), and the job's processes end when the program
// that made it ends.
#ifndef VEK_COMMON_PROCESS_JOB_WINDOWS_H
#define VEK_COMMON_PROCESS_JOB_WINDOWS_H

#include <windows.h>

#include <cstring>
#include <string>

#include "utf8_names.h"

struct process_job {
    HANDLE handle = nullptr;  // made at the first start
    bool without = false;     // an outer job allows none inside it: programs run on their own
};

// Did the call `name` fail?  `ok` is what it returned.  The tests make one call fail as a host
// that refuses it would, by naming it in VEK_TEST_FAIL_CALL.
inline bool job_call_failed(const char* name, bool ok)
{
    wchar_t wanted[64];
    DWORD n = GetEnvironmentVariableW(L"VEK_TEST_FAIL_CALL", wanted, 64);
    if (n > 0 && n < 64 && to_utf8(wanted, n) == name) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return true;
    }
    return !ok;
}

// Makes the job.  Returns null, or the call that failed (the system's error stays the last).
inline const char* make_process_job(process_job& job)
{
    job.handle = CreateJobObjectW(nullptr, nullptr);
    if (job_call_failed("CreateJobObject", job.handle != nullptr)) return "CreateJobObject";
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits;
    std::memset(&limits, 0, sizeof limits);
    limits.BasicLimitInformation.LimitFlags =
        JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    if (job_call_failed("SetInformationJobObject",
                        SetInformationJobObject(job.handle, JobObjectExtendedLimitInformation,
                                                &limits, sizeof limits) != 0)) {
        DWORD error = GetLastError();
        CloseHandle(job.handle);
        job.handle = nullptr;
        SetLastError(error);
        return "SetInformationJobObject";
    }
    return nullptr;
}

// Puts a suspended process in the job.  Where this program itself runs in a job that allows no
// job inside it (Windows before 8), it goes on without one.  False when the process cannot be
// put there for another reason.
inline bool put_in_process_job(process_job& job, HANDLE process)
{
    if (!job.handle) return true;
    if (!job_call_failed("AssignProcessToJobObject",
                         AssignProcessToJobObject(job.handle, process) != 0))
        return true;
    DWORD error = GetLastError();
    BOOL in_job = FALSE;
    if (error == ERROR_ACCESS_DENIED && IsProcessInJob(GetCurrentProcess(), nullptr, &in_job) &&
        in_job) {
        CloseHandle(job.handle);
        job.handle = nullptr;
        job.without = true;
        return true;
    }
    SetLastError(error);
    return false;
}

// Does a process of the job still run?  One call.
inline bool process_job_busy(const process_job& job)
{
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info;
    return job.handle &&
           QueryInformationJobObject(job.handle, JobObjectBasicAccountingInformation, &info,
                                     sizeof info, nullptr) &&
           info.ActiveProcesses > 0;
}

#endif
