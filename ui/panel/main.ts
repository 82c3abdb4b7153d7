import { createApp } from 'vue'
import '../shared/look/tokens.css'
import './panel.css'
import Panel from './Panel.vue'
import { installErrorReporter } from '../shared/bridge/errorReporter'

// A drop that misses the drop zone would make the web view open the file.
for (const type of ['dragover', 'drop']) window.addEventListener(type, (ev) => ev.preventDefault())

const app = createApp(Panel)
installErrorReporter(app, 'panel')
app.mount('#app')
