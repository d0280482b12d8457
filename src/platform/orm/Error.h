#pragma once
// Failures of the mapping layer. Kept free of Qt so that the layer and the generated entity model stay light;
// the text is UTF-8.
#include <stdexcept>

namespace platform::orm {

class MappingError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

} // namespace platform::orm
