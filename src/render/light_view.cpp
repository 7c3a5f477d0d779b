// Bringing a light into the camera's space, done before each render list is drawn so the
// draw routines light vertices with camera-space positions.
#include "geometry/camera.h"
#include "geometry/light.h"
#include "geometry/matrix.h"

void Light::updateLightView() {
    const Camera noCamera;
    const Camera& eye = camera ? *camera : noCamera;
    buildInverseRotation(eye.pitch, eye.heading, eye.bank, workRotation);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) workTranslation[r][c] = r == c ? 1.0 : 0.0;
    workTranslation[3][0] = -eye.position.x;
    workTranslation[3][1] = -eye.position.y;
    workTranslation[3][2] = -eye.position.z;
    multiplyMatrices(&workTranslation[0][0], &workRotation[0][0], &viewMatrix[0][0], 4, 3, 3);
}

void Light::updateLightPosition() {
    const double (*m)[3] = viewMatrix;
    const Vec3& p = position;
    cameraPosition.x = p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0];
    cameraPosition.y = p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1];
    cameraPosition.z = p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2];
}
