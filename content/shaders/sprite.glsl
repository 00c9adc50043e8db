// Sprites: a textured quad given by its four world corners, tinted, blended by alpha. Sampled
// from the full-size picture so the CPU compositor (texture_bake.h) makes the same pixels.
#pragma vertex
layout(location = 0) in vec2 aCorner;  // -0.5 .. 0.5
uniform mat4 uViewProj;
uniform vec3 uCorner[4];  // bottom left, bottom right, top right, top left
uniform vec2 uUv[4];
out vec2 vUv;
void main() {
    vec2 f = aCorner + 0.5;
    vec3 p = mix(mix(uCorner[0], uCorner[1], f.x), mix(uCorner[3], uCorner[2], f.x), f.y);
    vUv = mix(mix(uUv[0], uUv[1], f.x), mix(uUv[3], uUv[2], f.x), f.y);
    gl_Position = uViewProj * vec4(p, 1.0);
}
#pragma fragment
in vec2 vUv;
uniform sampler2D uTex;
uniform vec4 uColor;
out vec4 outColor;
void main() {
    outColor = textureLod(uTex, vUv, 0.0) * uColor;
}
