#pragma once
// The session token's mapping: of the types of BrisvaneClass only TToken is known to the mapper.

namespace platform::orm {
struct ClassInfo;
}

namespace BrisvaneClass {

const platform::orm::ClassInfo &TTokenMetadata();

// Registers TToken; run at program start before the entity units and before any window exists.
void RegistrarEntidades();

} // namespace BrisvaneClass
