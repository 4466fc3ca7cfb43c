#pragma once

// Ends an operation without any message, after the code that throws it has
// already told the operator why (a validation warning, for instance). Every
// handler that runs an operation which may throw it catches it and stops.
struct SilentAbort
{
};
