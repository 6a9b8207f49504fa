#pragma once
// The fatal path turned into an exception for the fuzz targets, so that bad input is an expected
// outcome: a target sets Qel::Detail::SetFatalExitHook(&Fuzz::ThrowOnFatal) and catches
// Fuzz::FatalError around what it feeds.

namespace Fuzz {

struct FatalError {
};

[[noreturn]] inline void ThrowOnFatal(const char*, const char*)
{
    throw FatalError{};
}

} // namespace Fuzz
