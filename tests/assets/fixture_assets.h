// The store that the build makes from tests/assets/front_end, with the same step as the built-in one.
#pragma once

#include "context/asset_store.h"

namespace kavri::test {

AssetStore fixture_assets();

}  // namespace kavri::test
