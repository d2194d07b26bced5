#pragma once

namespace evoball {

// Whether the environment variable EVOBALL_COMPILED_CODE is "sse2": then the
// compiled decisions and the step compiled for AVX as well keep to their
// SSE2 code where the processor has AVX, so that the SSE2 code runs (and is
// tested) there. Read once.
bool sse2CodeAsked();

}  // namespace evoball
