// The draw routines of a scene object, one per drawing style (render/draw_*.cpp). Each takes
// the scene's light list (may be null) and draws through the object's device and batches.
#pragma once

class SceneObject;
class Light;

// Untextured, flat-lit per polygon, back faces rejected; triangles left in triangleBatch.
void drawFaceted(SceneObject& object, const Light* lights);
// Textured faceted: binds the texture, emits the faceted triangles, flushes the triangle batch
// and unbinds the texture.
void drawFacetedTextured(SceneObject& object, const Light* lights);
// Untextured, lit per vertex from black, screen-winding culling; left in triangleBatch.
void drawSmooth(SceneObject& object, const Light* lights);
// Textured, lit per vertex from ambient, screen-winding culling; flushes itself.
void drawSmoothTextured(SceneObject& object, const Light* lights);
// Polygon edges as lines into triangleBatch (flushed as lines by the caller).
void drawWireframe(SceneObject& object, const Light* lights);
// Untextured, double-sided triangles into triangleBatch plus their edges into lineBatch.
void drawOutlined(SceneObject& object, const Light* lights);
// Textured double-sided triangles plus edges; flushes both batches itself.
void drawOutlinedTextured(SceneObject& object, const Light* lights);
