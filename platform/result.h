// What a fallible call of the platform layer gives back: a value, or why it
// failed (the errno and the system call that gave it).
//
//     Result<Directory> opened = Directory::Open(path);
//     if (!opened)
//         return opened.error();  // hands the failure on as it stands
//     const Directory dir = std::move(opened).value();
#pragma once

#include <cerrno>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace korimba::platform {

// A system call that failed: the errno it set and the call's name.
class Error {
  public:
    // `call` names the system call ("openat", "renameat2"); it must be a
    // string that lives for the whole program (a literal). `code` is never 0.
    constexpr Error(int code, const char* call) noexcept : code_(code), call_(call) {}

    // The errno that the failed call `call` left.
    static Error FromErrno(const char* call) noexcept { return Error(errno, call); }

    constexpr int code() const noexcept { return code_; }
    constexpr const char* call() const noexcept { return call_; }

    // The system's text for the errno, as strerror gives it ("No such file or
    // directory").
    std::string Message() const;

  private:
    int code_;
    const char* call_;
};

namespace detail {
// Ends the program, naming `error`: a value asked of a call that failed.
[[noreturn]] void FailValueAccess(const Error& error);
}  // namespace detail

// A value of type T, or the Error that kept it from being had. `Result<void>`
// holds no value: success, or the Error.
template <typename T>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : state_(std::in_place_index<1>, error) {}

    bool ok() const noexcept { return state_.index() == 0; }
    // A Result<bool> spells ok() out, so that a true held and a call that
    // succeeded are never confused.
    explicit operator bool() const noexcept requires(!std::is_same_v<T, bool>) { return ok(); }

    // The value; asking for it where the call failed ends the program with
    // the failure on stderr.
    T& value() & { return *CheckedValue(this); }
    const T& value() const& { return *CheckedValue(this); }
    T&& value() && { return std::move(*CheckedValue(this)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // The failure; only where !ok().
    const Error& error() const { return *std::get_if<1>(&state_); }

  private:
    template <typename Self>
    static auto* CheckedValue(Self* self) {
        if (!self->ok())
            detail::FailValueAccess(self->error());
        return std::get_if<0>(&self->state_);
    }

    std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Error error) : error_(error) {}

    bool ok() const noexcept { return !error_.has_value(); }
    explicit operator bool() const noexcept { return ok(); }
    const Error& error() const { return *error_; }

  private:
    std::optional<Error> error_;
};

// True for the errors of a folder that stopped answering: a stick pulled
// out, a FUSE daemon gone, a network file system cut off. Whatever comes
// next in that folder would fail the same way.
constexpr bool IsFolderLost(int code) noexcept {
    return code == ENOTCONN || code == EIO || code == ENODEV;
}

// 0 where `result` succeeded, else its errno: for the outcomes and records
// that keep a bare errno.
template <typename T>
int ErrnoOf(const Result<T>& result) {
    return result.ok() ? 0 : result.error().code();
}

}  // namespace korimba::platform
