# The engine's layers: each folder may include itself and the folders listed for it; api, the C entry
# points, sits on top and may include every other.
set(allowed_core core)
set(allowed_kernels core kernels)
set(allowed_gpu core kernels gpu)
set(allowed_io core io)
set(allowed_document core io document)
set(allowed_preview core io preview)
set(allowed_mesh core kernels io mesh)
set(allowed_api core kernels gpu io document preview mesh api)
set(layers core kernels gpu io document preview mesh api)
