#pragma once
// Runs an action when the scope ends, however it ends: a flag or a state set for the
// length of a call comes back also when an exception passes through.
#include <utility>

template <class F>
class TScopeGuard {
public:
    explicit TScopeGuard(F action) : action_(std::move(action)) {}
    ~TScopeGuard() {
        if (active_) action_();
    }
    TScopeGuard(const TScopeGuard&) = delete;
    TScopeGuard& operator=(const TScopeGuard&) = delete;

    // The action is no longer needed (the work it undoes was kept).
    void Dismiss() { active_ = false; }

private:
    F action_;
    bool active_ = true;
};

// Sets a variable for the length of a scope and gives back its old value at the end.
template <class T>
class TValueRestorer {
public:
    TValueRestorer(T& target, T value) : target_(target), old_(std::move(target)) {
        target_ = std::move(value);
    }
    ~TValueRestorer() { target_ = std::move(old_); }
    TValueRestorer(const TValueRestorer&) = delete;
    TValueRestorer& operator=(const TValueRestorer&) = delete;

private:
    T& target_;
    T old_;
};
