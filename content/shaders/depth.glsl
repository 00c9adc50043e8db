// The sun's shadow map: depth only.
#pragma vertex
layout(location = 0) in vec3 aPos;
layout(location = 3) in mat4 aModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * aModel * vec4(aPos, 1.0); }
#pragma fragment
void main() {}
