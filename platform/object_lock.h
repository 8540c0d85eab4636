// CObjectLock: a re-entrant lock built from a wake-one event and an atomic
// count. Decoder objects and the AVI reader embed one and take it around
// every public operation (see ObjectLockGuard).
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class CObjectLock {
public:
    CObjectLock();
    ~CObjectLock() = default;
    CObjectLock(const CObjectLock&) = delete;
    CObjectLock& operator=(const CObjectLock&) = delete;

    bool IsValid() const { return m_error == 0; }
    int GetError() const { return m_error; }

    // Blocks until this thread owns the lock; re-entrant for the owner.
    void Acquire();
    // Undoes one Acquire; the final release wakes exactly one waiter.
    void Release();

    // Test hook: a lock whose event "could not be created".
    void SetErrorForTest(int error) { m_error = error; }

private:
    // Auto-reset event: Signal lets exactly one Wait through.
    void WaitEvent();
    void SignalEvent();

    int m_error = 0;
    std::atomic<int> m_count{0};                 // owner's entries plus waiters
    std::atomic<std::thread::id> m_owner{};      // default id when free
    int m_recursion = 0;                         // touched by the owner only
    std::mutex m_eventMutex;
    std::condition_variable m_eventCv;
    bool m_signalled = false;
};

// Takes the lock for a scope and releases it on every way out.
class ObjectLockGuard {
public:
    explicit ObjectLockGuard(CObjectLock& lock) : m_lock(lock) { m_lock.Acquire(); }
    ~ObjectLockGuard() { m_lock.Release(); }
    ObjectLockGuard(const ObjectLockGuard&) = delete;
    ObjectLockGuard& operator=(const ObjectLockGuard&) = delete;

private:
    CObjectLock& m_lock;
};
