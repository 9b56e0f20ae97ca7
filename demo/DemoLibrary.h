// The library Vandrel, loaded by name on first use.
#pragma once

namespace sorv {

struct DemoLibrary {
    virtual ~DemoLibrary() = default;
};

} // namespace sorv
