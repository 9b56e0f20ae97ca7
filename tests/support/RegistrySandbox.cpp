// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/RegistrySandbox.h"

#if defined(_WIN32)
#include "tests/portable/PortableSystem.h"
#endif

namespace sorv::testing {

#if defined(_WIN32)
struct RegistrySandbox::Impl {
    portable::RegistrySandbox sandbox;
};
RegistrySandbox::RegistrySandbox() : impl_(std::make_unique<Impl>())
{
}
#else
struct RegistrySandbox::Impl {};
RegistrySandbox::RegistrySandbox() = default;
#endif

// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it. On
// Windows that deletion ends the redirection of the registry.
RegistrySandbox::~RegistrySandbox() = default;

} // namespace sorv::testing
