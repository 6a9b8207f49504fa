#pragma once
// The pictures the editor carries inside the program: the three brush pictures of the toolbar,
// as PNG files with a resource document naming them ("IconBrushSmall", "IconBrushMedium",
// "IconBrushLarge"), in the toolkit's memory file system. Once they are registered, the toolkit's
// resource system gives each picture by its name.

// Registers the pictures and loads their resource document; true when the document loaded. Once
// per process; later calls only answer.
bool InitEmbeddedResources();
