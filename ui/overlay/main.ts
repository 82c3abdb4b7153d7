import { createApp } from 'vue'
import '../shared/look/tokens.css'
import '../shared/look/windowPage.css'
import './overlay.css'
import Overlay from './Overlay.vue'
import { installErrorReporter } from '../shared/bridge/errorReporter'

const app = createApp(Overlay)
installErrorReporter(app, 'overlay')
app.mount('#app')
