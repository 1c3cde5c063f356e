// An axis-aligned box: the bounds of objects in the searches.
#pragma once

struct Box {
    double lo[3], hi[3];
};
