# The engine's layers: each folder may include itself and the folders listed for it; api, the C entry
# points, sits on top and may include every other; files, which the host links too, sits below all.
set(allowed_files files)
set(allowed_core files core)
set(allowed_kernels files core kernels)
set(allowed_gpu files core kernels gpu)
set(allowed_io files core io)
set(allowed_document files core io document)
set(allowed_preview files core io preview)
set(allowed_mesh files core kernels io mesh)
set(allowed_api files core kernels gpu io document preview mesh api)
set(layers files core kernels gpu io document preview mesh api)
