/*
 * Creates the one notifier on first use and returns it.
 */
#include "data/varsnotifier.h"

VarsNotifier &VarsNotifier::instance()
{
    static VarsNotifier notifier;
    return notifier;
}
