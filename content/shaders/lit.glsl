// The lit surface every mesh renderer draws with: the sun with its shadow map, up to eight
// point lights, ambient light, fog, and two layers over the paint (rust, a decal).
// Material shaders this file serves: name, then its passes in the renderer's order; a word
// starting with "u" is an int uniform set to 1 for that shader.
#pragma material Standard opaque
#pragma material Car/Paint opaque
#pragma material Standard/Transparent transparent
#pragma material Unlit/Color opaque uUnlit
#pragma vertex
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 aModel;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vLight;
void main() {
    vec4 w = aModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    // the inverse transpose of a rotation and scale: the model divided by the squared scales
    vec3 s2 = vec3(dot(aModel[0].xyz, aModel[0].xyz), dot(aModel[1].xyz, aModel[1].xyz),
                   dot(aModel[2].xyz, aModel[2].xyz));
    vNormal = mat3(aModel) * (aNormal / max(s2, vec3(1e-8)));
    vUv = aUv;
    vLight = uLightViewProj * w;
    gl_Position = uViewProj * w;
}
#pragma fragment
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vLight;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform float uGloss;
uniform float uMetal;
uniform int uUnlit;
uniform sampler2D uMainTex;
uniform sampler2D uDetail;
uniform int uHasDetail;
uniform sampler2D uDecal;
uniform int uHasDecal;
uniform sampler2DShadow uShadowMap;
uniform int uShadows;
uniform vec3 uCameraPos;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbient;
uniform int uFog;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform int uLightCount;
uniform vec4 uLightPos[8];
uniform vec4 uLightColor[8];
out vec4 outColor;

vec3 shade(vec3 n, vec3 v, vec3 l, vec3 radiance, vec3 diffuse, vec3 specular, float shininess) {
    float nl = max(dot(n, l), 0.0);
    vec3 h = normalize(l + v);
    float spec = pow(max(dot(n, h), 0.0), shininess) * (shininess + 8.0) / 25.1327;
    return radiance * nl * (diffuse + specular * spec);
}

void main() {
    vec4 albedo = uColor * texture(uMainTex, vUv);
    // Layers over the paint, each by its own alpha: rust on the body, a decal on the glass.
    if (uHasDetail == 1) {
        vec4 d = texture(uDetail, vUv);
        albedo.rgb = mix(albedo.rgb, d.rgb, d.a);
    }
    if (uHasDecal == 1) {
        vec4 d = texture(uDecal, vUv);
        albedo = vec4(mix(albedo.rgb, d.rgb, d.a), max(albedo.a, d.a));
    }
    if (uUnlit == 1) {
        outColor = albedo;
        return;
    }
    vec3 n = normalize(vNormal);
    vec3 v = normalize(uCameraPos - vWorld);
    if (dot(n, v) < 0.0) n = -n;
    vec3 diffuse = albedo.rgb * (1.0 - uMetal);
    vec3 specular = mix(vec3(0.04), albedo.rgb, uMetal) * uGloss;
    float shininess = exp2(10.0 * uGloss + 1.0);
    float lit = 1.0;
    if (uShadows == 1) {
        vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
        if (p.x > 0.0 && p.x < 1.0 && p.y > 0.0 && p.y < 1.0 && p.z < 1.0)
            lit = texture(uShadowMap, vec3(p.xy, p.z - 0.0015));
    }
    vec3 c = uAmbient * diffuse + uAmbient * specular * 0.5;
    c += lit * shade(n, v, -uSunDir, uSunColor, diffuse, specular, shininess);
    for (int i = 0; i < uLightCount; ++i) {
        vec3 d = uLightPos[i].xyz - vWorld;
        float dist = length(d);
        float range = uLightPos[i].w;
        float fall = clamp(1.0 - dist / range, 0.0, 1.0);
        c += shade(n, v, d / max(dist, 1e-4), uLightColor[i].rgb * fall * fall, diffuse, specular,
                   shininess);
    }
    c += uEmission;
    if (uFog == 1) {
        float f = exp(-uFogDensity * length(uCameraPos - vWorld));
        c = mix(uFogColor, c, clamp(f, 0.0, 1.0));
    }
    outColor = vec4(c, albedo.a);
}
