#include "KelvoPlatform_Desktop.h"

namespace KelvoPlatform_Desktop {

void setFullWindowDragging(bool)
{
}

} // namespace KelvoPlatform_Desktop
