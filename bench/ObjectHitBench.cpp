// Ray-test throughput of the simple primitives, of CSG nodes over them, of the torus, of the
// algebraic surfaces, and of meshes: a convex solid, and the teapot through its hierarchy (all
// records, the first record) and by its loop over every triangle.
#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <vector>

#include "math/MatrixStack.h"
#include "objects/Cube.h"
#include "objects/DifferenceObject.h"
#include "objects/Mesh.h"
#include "objects/OneSheetHyperboloid.h"
#include "objects/Sphere.h"
#include "objects/TaperedCylinder.h"
#include "objects/ToothCube.h"
#include "objects/Torus.h"
#include "objects/UnionObject.h"

namespace {

// Benchmarks here give an object a fixed shifted, tilted and scaled placement and fire the same
// 1024 rays at it, so that their times per ray can be compared. A primitive's matrix and inverse
// come from one MatrixStack, which keeps the pair consistent. Setup, including makeExtent for the
// torus, the algebraic surfaces and the meshes, is done before the timed loop wherever runHits is
// used. The rays and the teapot are function-local statics, built at first use and shared by the
// later benchmarks.
template <class T> std::unique_ptr<T> placed(double x) {
    MatrixStack st;
    st.translate(Vector3D(x, 0.1, -0.2));
    st.rotate(25, Vector3D(1, 1, 0));
    st.scale(1.2, 0.9, 1.1);
    auto p = std::make_unique<T>();
    p->transformation = st.matrix();
    p->inverseTransformation = st.inverse();
    return p;
}

// A fan of rays from in front of the objects, most of them hitting.
const std::vector<Ray>& rays() {
    static const std::vector<Ray> r = [] {
        std::vector<Ray> v;
        // Both slopes run from -16/40 = -0.4 to 15/40 = 0.375, so from z = 6 the fan covers -2.4
        // to 2.25 in x and y at z = 0. The directions are passed in unnormalized.
        for (int i = 0; i < 32; ++i)
            for (int j = 0; j < 32; ++j)
                v.emplace_back(Point3D(0, 0, 6), Vector3D((i - 16) / 40.0, (j - 16) / 40.0, -1));
        return v;
    }();
    return r;
}

// Adds up what hit returns for each ray, while one HitList serves all rays so that constructing it
// is not part of the measured time.
void runHits(benchmark::State& state, const GeometricObject& obj) {
    HitList inter;
    std::size_t hits = 0;
    for (auto _ : state) {
        for (const Ray& r : rays()) hits += obj.hit(r, inter);
        // Makes the result count as used, which keeps the compiler from dropping the work.
        benchmark::DoNotOptimize(inter.numHits);
    }
    // An item is one ray, so the reported items per second are rays per second.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rays().size()));
    // A value of 0.5 would mean 512 hits in each pass of 1024 rays; a change here shows that the
    // timed work itself has changed.
    state.counters["hitFraction"] = double(hits) / double(state.iterations() * rays().size());
}

void cubeHit(benchmark::State& state) {
    runHits(state, *placed<Cube>(0));
}
void sphereHit(benchmark::State& state) {
    runHits(state, *placed<Sphere>(0));
}
void taperedCylinderHit(benchmark::State& state) {
    auto c = placed<TaperedCylinder>(0);
    c->smallRadius = 0.5;
    runHits(state, *c);
}
// The three leaves carry their own placements, with the sphere and cube one unit apart in x and
// the cylinder midway between them; the two CSG nodes are given no transformation here.
void differenceOfUnionAndCylinderHit(benchmark::State& state) {
    auto u = std::make_unique<UnionObject>();
    u->left = placed<Sphere>(-0.5);
    u->right = placed<Cube>(0.5);
    DifferenceObject d;
    // The union passes into the difference, and u is null from here on.
    d.left = std::move(u);
    d.right = placed<TaperedCylinder>(0);
    runHits(state, d);
}

void torusHit(benchmark::State& state) {
    auto t = placed<Torus>(0);
    t->tubeRadius = 0.3;
    t->ringRadius = 0.9;
    // Called after the radii are set, so that it works from the final sizes.
    t->makeExtent();
    runHits(state, *t);
}
void hyperboloidHit(benchmark::State& state) {
    auto h = placed<OneSheetHyperboloid>(0);
    h->sizeA = h->sizeB = h->sizeC = 3;
    h->makeExtent();
    runHits(state, *h);
}
void toothCubeHit(benchmark::State& state) {
    auto h = placed<ToothCube>(0);
    h->sizeA = h->sizeB = h->sizeC = 3;
    h->makeExtent();
    runHits(state, *h);
}

// A built-in shape's mesh, read (quietly) once.
std::unique_ptr<Mesh> builtIn(const char* file, MeshFileType type, bool triangulate) {
    std::ostringstream quiet;
    std::streambuf* saved = std::cout.rdbuf(quiet.rdbuf());
    const std::string path = std::string(SDLVIEW_SOURCE_DIR) + "/" + file;
    auto g = Mesh::loadGeometry(path, path, type, triangulate);
    // Restored before quiet is destroyed, since std::cout would otherwise keep a dangling buffer.
    std::cout.rdbuf(saved);
    // This sphere only lends its transformation pair, which puts the mesh in the same place as the
    // primitives.
    const auto at = placed<Sphere>(0);
    auto m = std::make_unique<Mesh>(g, file);
    m->transformation = at->transformation;
    m->inverseTransformation = at->inverseTransformation;
    return m;
}

const Mesh& teapot() {
    static const std::unique_ptr<Mesh> m = [] {
        auto t = builtIn("data/meshes/obj/teapot.obj", MESH_OBJ, true);
        t->smoothShading = true;
        t->makeExtent();
        return t;
    }();
    return *m;
}

void buckyballHit(benchmark::State& state) {
    auto b = builtIn("data/meshes/3vn/buckyball.3vn", MESH_3VN, false);
    b->makeExtent();
    runHits(state, *b);
}
void teapotHit(benchmark::State& state) {
    runHits(state, teapot());
}
// Repeats the loop of runHits because that one calls hit, while this one measures firstHit.
void teapotFirstHit(benchmark::State& state) {
    HitList inter;
    std::size_t hits = 0;
    for (auto _ : state) {
        for (const Ray& r : rays()) hits += teapot().firstHit(r, inter);
        benchmark::DoNotOptimize(inter.numHits);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rays().size()));
    state.counters["hitFraction"] = double(hits) / double(state.iterations() * rays().size());
}
void teapotEveryTriangle(benchmark::State& state) {
    HitList inter;
    for (auto _ : state) {
        for (const Ray& r : rays()) teapot().hitEveryTriangle(r, inter);
        benchmark::DoNotOptimize(inter.numHits);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rays().size()));
}

} // namespace

BENCHMARK(cubeHit);
BENCHMARK(sphereHit);
BENCHMARK(taperedCylinderHit);
BENCHMARK(differenceOfUnionAndCylinderHit);
BENCHMARK(torusHit);
BENCHMARK(hyperboloidHit);
BENCHMARK(toothCubeHit);
BENCHMARK(buckyballHit);
BENCHMARK(teapotHit);
BENCHMARK(teapotFirstHit);
BENCHMARK(teapotEveryTriangle);
BENCHMARK_MAIN();
