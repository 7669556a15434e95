#include "platform/thread.h"

#include "platform/com.h"

#include <algorithm>
#include <atomic>

#include <windows.h>

#include <tlhelp32.h>

namespace Tollerwyn::Platform {

namespace {

constexpr std::pair<PriorityClass, DWORD> kCodeOfClass[] = {{PriorityClass::BelowNormal, BELOW_NORMAL_PRIORITY_CLASS},
                                                            {PriorityClass::Normal, NORMAL_PRIORITY_CLASS},
                                                            {PriorityClass::AboveNormal, ABOVE_NORMAL_PRIORITY_CLASS},
                                                            {PriorityClass::High, HIGH_PRIORITY_CLASS}};

/// What a thread shares with its object, which it may outlive.
struct Shared {
    std::string name;
    std::function<uint32_t()> body;
    std::atomic<bool> resumed{false};
    std::shared_ptr<Shared> threadsReference;
};

void nameCurrentThread(const std::string& name)
{
    // Missing before Windows 10.
    static const auto describe = reinterpret_cast<HRESULT(WINAPI*)(HANDLE, const wchar_t*)>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"KernelBase"), "SetThreadDescription")));
    if (describe)
        describe(GetCurrentThread(), std::wstring(name.begin(), name.end()).c_str());
}

DWORD WINAPI threadMain(void* argument)
{
    const std::shared_ptr<Shared> shared = std::move(static_cast<Shared*>(argument)->threadsReference);
    if (!shared->resumed)
        return 0;
    const ComApartment apartment(COINIT_APARTMENTTHREADED);
    try {
        nameCurrentThread(shared->name);
        return shared->body();
    } catch (...) {
        return 0;
    }
}

class WindowsThread final : public NativeThread {
public:
    WindowsThread(HANDLE handle, std::shared_ptr<Shared> shared) : handle_(handle), shared_(std::move(shared)) {}

    ~WindowsThread() override
    {
        if (!shared_->resumed) {
            ResumeThread(handle_);
            wait(-1);
        }
        CloseHandle(handle_);
    }

    void resume() override
    {
        shared_->resumed = true;
        ResumeThread(handle_);
    }

    bool wait(int64_t timeoutMs) override
    {
        return WaitForSingleObject(handle_, timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs)) == WAIT_OBJECT_0;
    }

    void terminate() override { TerminateThread(handle_, 0); }
    bool setPriority(ThreadPriority priority) override
    {
        return SetThreadPriority(handle_, static_cast<int>(priority));
    }

    std::optional<ThreadAffinity> affinity() const override
    {
        GROUP_AFFINITY group{};
        if (!GetThreadGroupAffinity(handle_, &group))
            return std::nullopt;
        PROCESSOR_NUMBER ideal{};
        GetThreadIdealProcessorEx(handle_, &ideal);
        return ThreadAffinity{group.Group, group.Mask, ideal.Number};
    }

    uint32_t setAffinity(const ThreadAffinity& affinity) override
    {
        const GROUP_AFFINITY group{.Mask = affinity.mask, .Group = affinity.group};
        PROCESSOR_NUMBER ideal{.Group = affinity.group, .Number = affinity.idealProcessor};
        if (!SetThreadGroupAffinity(handle_, &group, nullptr))
            return GetLastError();
        // Wine has no ideal processors.
        if (!SetThreadIdealProcessorEx(handle_, &ideal, nullptr) && GetLastError() != ERROR_CALL_NOT_IMPLEMENTED)
            return GetLastError();
        return 0;
    }

    uint32_t id() const override { return GetThreadId(handle_); }
    void* handle() const override { return handle_; }

    uint32_t exitCode() const override
    {
        DWORD code = 0;
        GetExitCodeThread(handle_, &code);
        return code;
    }

private:
    HANDLE handle_;
    std::shared_ptr<Shared> shared_;
};

} // namespace

std::unique_ptr<NativeThread> NativeThread::create(std::string name, std::function<uint32_t()> body)
{
    auto shared = std::make_shared<Shared>();
    shared->name = std::move(name);
    shared->body = std::move(body);
    HANDLE handle = CreateThread(nullptr, 0, threadMain, shared.get(), CREATE_SUSPENDED, nullptr);
    if (!handle)
        return nullptr;
    shared->threadsReference = shared;
    return std::make_unique<WindowsThread>(handle, std::move(shared));
}

uint32_t currentThreadId()
{
    return GetCurrentThreadId();
}

std::vector<uint32_t> processThreadIds()
{
    HANDLE handle = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    const std::shared_ptr<void> snapshot(handle, CloseHandle);
    std::vector<uint32_t> ids;
    THREADENTRY32 entry{.dwSize = sizeof entry};
    for (BOOL found = Thread32First(handle, &entry); found; found = Thread32Next(handle, &entry)) {
        if (entry.th32OwnerProcessID == GetCurrentProcessId())
            ids.push_back(entry.th32ThreadID);
    }
    return ids;
}

std::shared_ptr<void> openThread(uint32_t id)
{
    HANDLE handle = OpenThread(THREAD_SET_INFORMATION, FALSE, id);
    return handle ? std::shared_ptr<void>(handle, CloseHandle) : nullptr;
}

PriorityClass processPriorityClass()
{
    const auto* found =
        std::ranges::find(kCodeOfClass, GetPriorityClass(GetCurrentProcess()), [](auto row) { return row.second; });
    return found == std::end(kCodeOfClass) ? PriorityClass::Other : found->first;
}

bool setProcessPriorityClass(PriorityClass priorityClass)
{
    const auto* found = std::ranges::find(kCodeOfClass, priorityClass, [](auto row) { return row.first; });
    return found != std::end(kCodeOfClass) && SetPriorityClass(GetCurrentProcess(), found->second);
}

bool setProcessPriorityBoost(bool enabled)
{
    return SetProcessPriorityBoost(GetCurrentProcess(), !enabled);
}

std::optional<uint32_t> allocateThreadSlot()
{
    const uint32_t slot = TlsAlloc();
    return slot == TLS_OUT_OF_INDEXES ? std::nullopt : std::optional(slot);
}

void freeThreadSlot(uint32_t slot)
{
    TlsFree(slot);
}

void* threadSlotValue(uint32_t slot)
{
    return TlsGetValue(slot);
}

bool setThreadSlotValue(uint32_t slot, void* value)
{
    return TlsSetValue(slot, value);
}

} // namespace Tollerwyn::Platform
