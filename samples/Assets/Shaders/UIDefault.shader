// The sample content's one shader: the package loader preloads the shader package at start-up.
Shader "UI/Default" { }
