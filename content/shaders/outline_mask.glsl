// The outline's mask: marks the stencil where the object is, so its fill draws only around
// it. No colour and no depth; the material's "_ZTest" says where it marks (always, or only
// where the object is seen).
#pragma material Outline/Mask outline stencil:mark
#pragma vertex
layout(location = 0) in vec3 aPos;
layout(location = 3) in mat4 aModel;
uniform mat4 uViewProj;
// Computed as the lit surface does, so "less or equal" meets the surface's own depth exactly.
void main() { gl_Position = uViewProj * (aModel * vec4(aPos, 1.0)); }
#pragma fragment
out vec4 outColor;
void main() { outColor = vec4(0.0); }
