/*
 * Gives classes that publish nothing one shared, empty property list.
 */
#include "platform/vcl/Published.h"

namespace vcl {

const PropertyList& TPersistent::publishedProperties() const
{
    static const PropertyList none;
    return none;
}

} // namespace vcl
