#include "OrderImages.h"

#include <QtGlobal>

// Outside any namespace, as the registration function it names.
void registerOrderImages()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(orderImages);
        return true;
    }();
    Q_UNUSED(registered)
}
