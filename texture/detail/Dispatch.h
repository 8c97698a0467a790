#pragma once

namespace tess::detail {

/// Whether the image operations may use the wider vector kernels that the processor offers (on by
/// default). Both kernels give identical pixels; tests switch this off to check the baseline ones.
bool& wideVectorKernels();

}  // namespace tess::detail
