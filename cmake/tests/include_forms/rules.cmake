# Two layers: high may include low, low only itself.
set(allowed_low low)
set(allowed_high high low)
set(layers high low)
set(folders_named ON)
