// The outline's fill: the mesh grown along its smoothed normals (texture-coordinate set 3) by
// uOutlineWidth pixels on screen, whatever the distance, in the outline colour where the mask
// left no mark. Width 0 fills the object's own shape (a silhouette where "_ZTest" lets it).
#pragma material Outline/Fill outline stencil:unmarked
#pragma vertex
layout(location = 0) in vec3 aPos;
layout(location = 3) in mat4 aModel;
layout(location = 7) in vec3 aSmoothNormal;
uniform mat4 uViewProj;
uniform vec2 uViewportSize;
uniform float uOutlineWidth;
void main() {
    vec4 clip = uViewProj * (aModel * vec4(aPos, 1.0));
    vec3 s2 = vec3(dot(aModel[0].xyz, aModel[0].xyz), dot(aModel[1].xyz, aModel[1].xyz),
                   dot(aModel[2].xyz, aModel[2].xyz));
    vec3 n = mat3(aModel) * (aSmoothNormal / max(s2, vec3(1e-8)));
    // The normal's direction on screen, in pixels; a mesh without set 3 does not grow.
    vec2 dir = (uViewProj * vec4(n, 0.0)).xy * uViewportSize;
    float len = length(dir);
    if (len > 1e-6) clip.xy += dir / len * (2.0 * uOutlineWidth / uViewportSize) * clip.w;
    gl_Position = clip;
}
#pragma fragment
uniform vec4 uOutlineColor;
out vec4 outColor;
void main() { outColor = uOutlineColor; }
