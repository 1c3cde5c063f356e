// Intersection records: one hit of a ray with a primitive, and all hits of one ray with an object.
#pragma once

#include <new>
#include <type_traits>

#include "math/Point3D.h"
#include "math/Vector3D.h"

class Primitive;

struct HitRecord {
    double hitTime = -1e100; // same parameter for the world ray and the object-space ray
    const Primitive* hitObject = nullptr;
    int surface = 0; // face, triangle or part index
    bool isEntering = false;
    Point3D hitPoint;   // object coordinates
    double baryU = 0;   // mesh triangles: weight of the second vertex
    double baryV = 0;   // mesh triangles: weight of the third vertex
    Vector3D hitNormal; // object coordinates, not necessarily unit length
};

// The records of a list live in raw bytes (below): that needs an implicit-lifetime type.
static_assert(std::is_aggregate_v<HitRecord> && std::is_trivially_copyable_v<HitRecord> &&
              std::is_trivially_destructible_v<HitRecord>);

class HitList {
public:
    static constexpr int MAX_HITS = 50;

    // Storage for the records that is not filled when a list is made: lists are made for
    // every ray, object and CSG node, and filling 50 records each time would cost more than
    // most ray tests. The bytes provide the records (records are implicit-lifetime objects),
    // so writing one and reading it back later is defined.
    class Records {
    public:
        HitRecord& operator[](int i) {
            return std::launder(reinterpret_cast<HitRecord*>(bytes))[i];
        }
        const HitRecord& operator[](int i) const {
            return std::launder(reinterpret_cast<const HitRecord*>(bytes))[i];
        }

    private:
        alignas(HitRecord) unsigned char bytes[MAX_HITS * sizeof(HitRecord)];
    };

    int numHits = 0;
    Records hits; // hits[0 .. numHits-1] in ascending hitTime; those past numHits are never read

    // A full list keeps the MAX_HITS nearest records: a new record replaces the farthest one
    // when it is nearer, and is dropped otherwise. Appending in ascending order (as the solids
    // and the CSG merge do) therefore keeps the list sorted and drops the far tail; producers
    // that append out of order sort afterwards.
    void append(const HitRecord& h) {
        if (numHits < MAX_HITS)
            hits[numHits++] = h;
        else
            replaceFarthest(h);
    }

    HitList() {}
    // Copies only the valid records.
    HitList(const HitList& o) : numHits(o.numHits) {
        for (int i = 0; i < numHits; ++i) hits[i] = o.hits[i];
    }
    HitList& operator=(const HitList& o) {
        numHits = o.numHits;
        for (int i = 0; i < numHits; ++i) hits[i] = o.hits[i];
        return *this;
    }

private:
    void replaceFarthest(const HitRecord& h); // the full-list case of append
};
