// Recursive shading of rays: nearest hit, lights with shadow feelers, textures, reflection,
// transmission, atmosphere and fog.
#include <emmintrin.h>

#include <cmath>
#include <utility>

#include "image/RGBApixmap.h"
#include "math/Random.h"
#include "math/ScalarFunctions.h"
#include "objects/Primitive.h"
#include "scene/RayTreeRecorder.h"
#include "scene/Scene.h"
#include "scene/ShadingLimits.h"

namespace {

// The speed of light of the medium a ray is in: the entry of highest priority, the earliest
// on a tie; 1 outside every object.
double mediumSpeed(const Ray& ray, int* priorityOut = nullptr) {
    double c = 1;
    int p = 0;
    for (int i = 0; i < ray.numInside; ++i) {
        const Material& m = ray.inside[i]->material;
        if (i == 0 || m.priority > p) {
            p = m.priority;
            c = m.speedOfLight;
        }
    }
    if (priorityOut) *priorityOut = p;
    return c;
}

// What the shading of one hit needs besides the ray, so that the steps that build further
// rays can live in their own (small) frames.
struct HitShading {
    const Primitive* obj;
    const Material* m;
    HitRecord r;
    Point3D P;
    Vector3D N;
    Vector3D V;
    double rayLength; // |ray.dir|: V is ray.dir over it, and the lights reuse it
    bool solid;
    ColorRGB T;
    bool flat;
    ColorRGB I;
};

int effectiveRecursionDepth(const Scene& scene) {
    return scene.maxRecursionDepth < MAX_SAFE_RECURSION_DEPTH ? scene.maxRecursionDepth
                                                              : MAX_SAFE_RECURSION_DEPTH;
}

// Out of line, so that the feeler and the secondary rays occupy the stack only while they are
// in use, not at every level of the recursion.
[[gnu::noinline]] ColorRGB lightContributions(const Scene& scene, TraceContext& ctx, const Ray& ray,
                                              const HitShading& hs);
// The colour a secondary ray brings, times share: a bundle of rays spread by strength / 2,
// weighted, when strength is set and the ray carries more than one sample.
ColorRGB secondaryColour(const Scene& scene, TraceContext& ctx, const Ray& secondary, int level,
                         double strength, double share) {
    ColorRGB C = BLACK;
    if (strength != 0 && secondary.numSamples != 1) {
        std::vector<Ray>& bundle = ctx.bundleForLevel(level);
        makeRayBundle(bundle, secondary, strength / 2);
        for (const Ray& b : bundle) C = C + scene.shade(b, ctx) * (share * b.weight);
    } else {
        C = C + scene.shade(secondary, ctx) * share;
    }
    return C;
}

[[gnu::noinline]] ColorRGB reflectedColour(const Scene& scene, TraceContext& ctx, const Ray& ray,
                                           const HitShading& hs, bool rec, const ColorRGB& tc);
[[gnu::noinline]] ColorRGB transmittedColour(const Scene& scene, TraceContext& ctx, const Ray& ray,
                                             const HitShading& hs, bool rec, const ColorRGB& tc);

} // namespace

ColorRGB Scene::shade(const Ray& ray, TraceContext& ctx) const {
    ctx.rayCount += 1;
    if (ctx.rayTree) ctx.rayTree->rayStarted(ray);

    HitShading hs;
    if (!intersector.nearestHit(objects, ray, hs.r, ctx.search)) {
        if (ctx.recordRays && ray.recorded)
            ctx.pathSegments.push_back({ray.start, ray.start + ray.dir, ColorRGB(0.5, 0.5, 0.5)});
        const ColorRGB missed = ray.isReflected ? BLACK : background;
        if (ctx.rayTree) ctx.rayTree->rayEnded(missed);
        return missed;
    }
    hs.obj = hs.r.hitObject;
    hs.m = &hs.obj->material;
    const Material& m = *hs.m;
    hs.P = ray.pointAt(hs.r.hitTime);

    hs.N = hs.obj->worldNormal(ray, hs.r.hitNormal);
    hs.N.normalize();
    if (m.surfaceRoughness != 0) {
        const double rho = m.surfaceRoughness;
        hs.N.x += rho * randomUnit() - rho / 2;
        hs.N.y += rho * randomUnit() - rho / 2;
        hs.N.z += rho * randomUnit() - rho / 2;
        hs.N.normalize();
    }
    if (ctx.rayTree) ctx.rayTree->rayHit(hs.r, hs.P, hs.N);
    if (ctx.recordNormals && randomUnit() < ctx.normalProbability)
        ctx.pathSegments.push_back({hs.P, hs.P + hs.N, ColorRGB(0, 0, 1)});
    if (ctx.recordRays && ray.recorded)
        ctx.pathSegments.push_back({ray.start, hs.P, ray.traceColour});

    hs.V = ray.dir;
    hs.rayLength = ray.dir.length();
    if (hs.rayLength != 0) hs.V.x /= hs.rayLength, hs.V.y /= hs.rayLength, hs.V.z /= hs.rayLength;

    ColorRGB C = m.emissive;

    hs.solid = m.solidTextureType >= 1 && m.solidTextureType <= 9;
    hs.T = hs.solid ? solidTexture.colour(m.solidTextureType, hs.r.hitPoint, m.solidTextureParams)
                    : WHITE;
    hs.flat = m.hasImageTexture || m.proceduralTextureType != 0;
    hs.I = WHITE;
    if (hs.flat) {
        double u = 0, v = 0;
        hs.obj->textureCoordinates(hs.r, u, v);
        if (m.hasImageTexture) {
            if (m.image) hs.I = imageColour(*m.image, u, v);
        } else {
            hs.I =
                proceduralTexture.colour(m.proceduralTextureType, u, v, m.proceduralTextureParams);
        }
    }

    ColorRGB A = globalAmbient * m.ambient;
    if (hs.solid) A = A * hs.T;
    if (hs.flat) A = m.textureModulates ? A * hs.I : hs.I;
    if (!m.retainAmbientColor) A = A * (1 - m.transparency);
    C = C + A;

    // A replacing flat texture is shown unlit.
    if (!(hs.flat && !m.textureModulates)) C = C + lightContributions(*this, ctx, ray, hs);

    if (ray.recurseLevel < effectiveRecursionDepth(*this)) {
        bool rec = ray.recorded;
        ColorRGB tc = ray.traceColour;
        if (ray.recurseLevel == 1) {
            rec = ctx.recordRays && randomUnit() < ctx.rayProbability;
            if (rec) {
                tc.b = randomUnit() / 2 + 0.5;
                tc.g = randomUnit() / 2 + 0.5;
                tc.r = randomUnit() / 2 + 0.5;
            }
        }
        if (m.reflectivity >= minReflectivity && m.reflectivity != 0)
            C = C + reflectedColour(*this, ctx, ray, hs, rec, tc);
        if (m.transparency >= minTransparency && m.transparency != 0)
            C = C + transmittedColour(*this, ctx, ray, hs, rec, tc);
    }

    const Atmosphere& at = atmosphere;
    // Without atmosphere and fog (their defaults) the distance decides nothing: s is 1 in
    // every branch and g is 1.
    const bool distanceMatters = !(at.nearScale == 1 && at.farScale == 1 &&
                                   at.nearDistance == at.farDistance && fog.start == fog.end);
    const double dist = distanceMatters ? (hs.P - ctx.eyePoint).length() : 0;
    double s;
    if (!distanceMatters)
        s = 1;
    else if (dist <= at.nearDistance)
        s = at.nearScale;
    else if (dist >= at.farDistance)
        s = at.farScale;
    else if (at.nearDistance != at.farDistance)
        s = (dist - at.farDistance) * (at.nearScale - at.farScale) /
                (at.nearDistance - at.farDistance) +
            at.farScale;
    else
        s = at.nearScale;
    C = C * s + at.colour * (1 - s);

    double g = 1;
    if (fog.start != fog.end) {
        if (dist >= fog.end)
            g = 0;
        else if (dist <= fog.start)
            g = 1;
        else
            g = (fog.end - dist) / (fog.end - fog.start);
    }
    C = C * g + fog.colour * (1 - g);
    if (ctx.rayTree) ctx.rayTree->rayEnded(C);
    return C;
}

namespace {

ColorRGB lightContributions(const Scene& scene, TraceContext& ctx, const Ray& ray,
                            const HitShading& hs) {
    const Material& m = *hs.m;
    Ray feeler(hs.P - hs.V * scene.shadowFeelerEpsilon);
    feeler.numSamples = ray.numSamples;
    feeler.hitContext = ray.hitContext;
    // The directions to the eye and the light and the halfway vector only weigh colours, so
    // they are scaled by a reciprocal rather than divided: a last bit of difference.
    auto unit = [](Vector3D v, double length) {
        if (length != 0) {
            const double k = 1 / length;
            v.x *= k, v.y *= k, v.z *= k;
        }
        return v;
    };
    const Vector3D toEye = unit(-ray.dir, hs.rayLength);
    // With the default attenuation (1, 0, 0) every light keeps its whole intensity.
    const LightAttenuation& at = scene.lightAttenuation;
    const bool attenuated = !(at.constant == 1 && at.linear == 0 && at.quadratic == 0);
    // A simple feeler whose answer no term uses is counted but not cast; an area light's
    // bundle draws random numbers, so it is always cast, and a recorded tree shows every feeler.
    const bool feelersOptional = ctx.shadowsOn && !ctx.areaLightShadows && !ctx.rayTree;

    // The geometry of the lights two at a time, a light per vector lane: the operations of
    // one at a time in the same order, so the same bits, while the square roots and divisions
    // of the two overlap rather than wait on each other and on the feeler cast in between.
    const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
    auto unitLanes = [](__m128d& x, __m128d& y, __m128d& z, __m128d length) {
        // A zero length leaves the vector: it is scaled by exactly 1.
        const __m128d one = _mm_set1_pd(1);
        const __m128d keep = _mm_cmpeq_pd(length, _mm_setzero_pd());
        const __m128d k =
            _mm_or_pd(_mm_and_pd(keep, one), _mm_andnot_pd(keep, _mm_div_pd(one, length)));
        x = _mm_mul_pd(x, k), y = _mm_mul_pd(y, k), z = _mm_mul_pd(z, k);
    };
    auto lengthLanes = [](__m128d x, __m128d y, __m128d z) {
        return _mm_sqrt_pd(
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(x, x), _mm_mul_pd(y, y)), _mm_mul_pd(z, z)));
    };
    auto dotN = [&](__m128d x, __m128d y, __m128d z) {
        const __m128d v = _mm_add_pd(
            _mm_add_pd(_mm_mul_pd(x, _mm_set1_pd(hs.N.x)), _mm_mul_pd(y, _mm_set1_pd(hs.N.y))),
            _mm_mul_pd(z, _mm_set1_pd(hs.N.z)));
        return m.lightBackFaces ? _mm_and_pd(v, magnitude) : v;
    };
    alignas(16) double lvX[2], lvY[2], lvZ[2], dist[2], lambdas[2], sigmas[2];
    const int lightCount = int(scene.lights.size());
    ColorRGB C = BLACK;
    for (int light = 0; light < lightCount; ++light) {
        const int lane = light & 1;
        Vector3D Lv;
        double d, lambda, sigma;
        if (lane == 0 && light + 1 == lightCount) { // a last light alone: no lane to share
            Lv = scene.lights[std::size_t(light)].position - hs.P;
            d = Lv.length();
            const Vector3D Ld = unit(Lv, d);
            lambda = Ld.dot(hs.N);
            if (m.lightBackFaces) lambda = std::fabs(lambda);
            Vector3D H = toEye + Ld;
            H = unit(H, H.length());
            sigma = H.dot(hs.N);
            if (m.lightBackFaces) sigma = std::fabs(sigma);
        } else {
            if (lane == 0) {
                const Point3D& a = scene.lights[std::size_t(light)].position;
                const Point3D& b = scene.lights[std::size_t(light + 1)].position;
                __m128d x = _mm_sub_pd(_mm_set_pd(b.x, a.x), _mm_set1_pd(hs.P.x));
                __m128d y = _mm_sub_pd(_mm_set_pd(b.y, a.y), _mm_set1_pd(hs.P.y));
                __m128d z = _mm_sub_pd(_mm_set_pd(b.z, a.z), _mm_set1_pd(hs.P.z));
                _mm_store_pd(lvX, x), _mm_store_pd(lvY, y), _mm_store_pd(lvZ, z);
                const __m128d length = lengthLanes(x, y, z);
                _mm_store_pd(dist, length);
                unitLanes(x, y, z, length); // the directions to the lights
                _mm_store_pd(lambdas, dotN(x, y, z));
                x = _mm_add_pd(_mm_set1_pd(toEye.x), x); // the halfway vectors
                y = _mm_add_pd(_mm_set1_pd(toEye.y), y);
                z = _mm_add_pd(_mm_set1_pd(toEye.z), z);
                unitLanes(x, y, z, lengthLanes(x, y, z));
                _mm_store_pd(sigmas, dotN(x, y, z));
            }
            Lv = Vector3D(lvX[lane], lvY[lane], lvZ[lane]);
            d = dist[lane], lambda = lambdas[lane], sigma = sigmas[lane];
        }
        const Light& L = scene.lights[std::size_t(light)];
        feeler.dir = Lv;
        const bool lit = lambda > 0 || sigma > 0;

        double s;
        if (L.isSpot) {
            Vector3D Ln = -Lv;
            Ln.normalize();
            Vector3D D = L.spotDirection;
            D.normalize();
            const double c = D.dot(Ln);
            // A point at 90 degrees to the spot's axis or behind it (cosine 0 or below, inside
            // only a cone of 90 degrees or more) is not lit and casts no feeler: c^exponent
            // has no meaning for a negative c.
            s = 0;
            if (c > 0) {
                const double alpha = radToDeg(std::acos(c < 1 ? c : 1));
                if (alpha <= L.spotCutoff && alpha >= -L.spotCutoff) {
                    if (lit || !feelersOptional)
                        s = scene.shadowVisibility(feeler, d, light, ctx) *
                            power(c, L.spotExponent);
                    else
                        ctx.rayCount += 1;
                }
            }
        } else if (lit || !feelersOptional) {
            s = scene.shadowVisibility(feeler, d, light, ctx);
        } else {
            s = 0;
            ctx.rayCount += 1;
        }

        ColorRGB Lc = BLACK;
        if (lambda > 0) {
            ColorRGB K = m.diffuse;
            if (hs.solid) K = K * hs.T;
            if (hs.flat) K = K * hs.I;
            K = K * L.colour;
            K = K * lambda * s;
            if (!m.retainDiffuseColor) K = K * (1 - m.transparency);
            Lc = Lc + K;
        }
        if (sigma > 0) {
            ColorRGB S = m.specular * L.colour * power(sigma, m.specularExponent) * s;
            if (!m.retainSpecularReflection) S = S * (1 - m.transparency);
            Lc = Lc + S;
        }

        double a = 1;
        if (attenuated) {
            const double f = at.constant + at.linear * d + at.quadratic * d * d;
            if (std::fabs(f) > 1e-12 && 1 / f < 1) a = 1 / f;
        }
        C = C + Lc * a;
    }
    return C;
}

ColorRGB reflectedColour(const Scene& scene, TraceContext& ctx, const Ray& ray,
                         const HitShading& hs, bool rec, const ColorRGB& tc) {
    const Material& m = *hs.m;
    Ray R = ray;
    R.recorded = rec;
    R.traceColour = tc;
    R.start = hs.P + hs.N * scene.reflectivityEpsilon;
    R.dir = hs.V - hs.N * (2 * hs.V.dot(hs.N));
    R.dir.normalize();
    R.recurseLevel = ray.recurseLevel + 1;
    R.isReflected = true;
    R.isInside = false;

    return secondaryColour(scene, ctx, R, ray.recurseLevel, m.glossStrength, m.reflectivity);
}

ColorRGB transmittedColour(const Scene& scene, TraceContext& ctx, const Ray& ray,
                           const HitShading& hs, bool rec, const ColorRGB& tc) {
    const Material& m = *hs.m;
    Ray T = ray;
    T.start = hs.P;
    T.recorded = rec;
    T.traceColour = tc;
    const Vector3D d = hs.V;

    int p = 0;
    const double c1 = mediumSpeed(T, &p);
    double c2;
    Vector3D n;
    if (hs.r.isEntering) {
        if (T.numInside < Ray::MAX_INSIDE) {
            c2 = m.priority > p ? m.speedOfLight : c1;
            T.inside[T.numInside++] = hs.obj;
            T.isInside = true;
        } else {
            // A 51st nested object cannot be recorded: the ray is taken as not entering it,
            // so it goes on in the medium it is recorded in, unbent. Leaving that object later
            // finds nothing to remove and keeps that medium too.
            c2 = c1;
        }
        n = hs.N;
    } else {
        for (int i = 0; i < T.numInside; ++i) {
            if (T.inside[i] != hs.obj) continue;
            for (int k = i + 1; k < T.numInside; ++k) T.inside[k - 1] = T.inside[k];
            T.inside[--T.numInside] = nullptr;
            break;
        }
        c2 = mediumSpeed(T);
        n = -hs.N;
        if (T.numInside == 0) T.isInside = false;
    }

    const double eta = c2 / c1;
    const double cosI = -n.dot(d);
    const double k = 1 - eta * eta * (1 - cosI * cosI);
    if (k < 0 && !m.disableRefraction) return BLACK; // total internal reflection

    if (m.disableRefraction)
        T.dir = d;
    else
        T.dir = d * eta + n * (eta * cosI - std::sqrt(k));
    T.dir.normalize();
    T.start = hs.P + T.dir * scene.transparencyEpsilon;
    T.recurseLevel = ray.recurseLevel + 1;
    T.isReflected = false;

    return secondaryColour(scene, ctx, T, ray.recurseLevel, m.translucencyStrength, m.transparency);
}

} // namespace

double Scene::shadowVisibility(const Ray& feeler, TraceContext& ctx) const {
    // The light is where the given vector ends, whatever length each cast ray has.
    return shadowVisibility(feeler, feeler.dir.length(), 0, ctx);
}

double Scene::shadowVisibility(const Ray& feeler, double lightDistance, int light,
                               TraceContext& ctx) const {
    if (!ctx.shadowsOn) return 1;
    if (ctx.rayTree || ctx.areaLightShadows || adaptedShadows) [[unlikely]]
        return generalShadowVisibility(feeler, lightDistance, light, ctx);
    ctx.rayCount += 1;
    // The feeler itself, its level aside, is the ray to cast; the light lies at
    // lightDistance / |dir|, which is lightDistance / lightDistance.
    return intersector.transmittedFractionWithin(objects, feeler, lightDistance / lightDistance,
                                                 ctx.search, light);
}

double Scene::generalShadowVisibility(const Ray& feeler, double lightDistance, int light,
                                      TraceContext& ctx) const {
    if (ctx.rayTree) {
        // Told once the share is known, the recorder set aside meanwhile.
        RayTreeRecorder* recorder = std::exchange(ctx.rayTree, nullptr);
        const double visibility = shadowVisibility(feeler, lightDistance, light, ctx);
        ctx.rayTree = recorder;
        recorder->feelerCast(feeler, visibility);
        return visibility;
    }
    Ray f = feeler;
    f.recurseLevel = 0;
    if (!ctx.areaLightShadows) {
        ctx.rayCount += 1;
        f.dir.normalize();
        return intersector.transmittedFraction(objects, f, lightDistance, ctx.search, light);
    }
    if (adaptedShadows) f.dir.normalize();
    ctx.rayCount += std::uint64_t(f.numSamples > 0 ? f.numSamples : 0);
    std::vector<Ray>& bundle = ctx.feelerBundle;
    makeRayBundle(bundle, f, ctx.lightSize / 2);
    double sum = 0;
    for (const Ray& b : bundle)
        sum += intersector.transmittedFraction(objects, b, lightDistance, ctx.search, light);
    return sum / f.numSamples;
}
