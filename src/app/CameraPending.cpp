// Interim stand-in for the scene camera take-over until the application frame lands; weak, so
// the real definition replaces it. Delete this file then.
#include "app/Camera.h"
#include "scene/Scene.h"

void applySceneCamera(Camera& camera, const Scene& scene);

__attribute__((weak)) void applySceneCamera(Camera& camera, const Scene& scene) {
    if (scene.eyePointSet) camera.setCamera(scene.eyePoint, camera.look, camera.up);
    if (scene.viewPointSet) camera.setCamera(camera.eye, scene.viewPoint, camera.up);
    if (scene.viewAngleSet)
        camera.setShape(scene.viewAngle, camera.aspectRatio, camera.nearDist, camera.farDist);
    if (scene.upDirectionSet) camera.setCamera(camera.eye, camera.look, scene.upDirection);
}
